// Shows the widget in one window as the host draws it, picture, links and accessibility tree, for
// the tests that read the window through AT-SPI: the user's own widget.json (read from the real
// home, as the widget reads it) laid out by the widget's views in the user's language. A click, or
// a reader's action, opens the URL with the desktop's handler for its scheme. Writes "drawn" on
// stderr each time a picture it was given has reached the screen, and "opened URL" on stdout after
// each URL it handed on. SIGUSR1 reads the file again and shows what it holds now; SIGTERM and
// SIGINT end it.
//
// accessible-widget-probe [--family small|medium]

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "Foundation/LocalizedString.h"
#include "UI/Renderer.h"
#include "VexlaShared/WidgetSnapshot.h"
#include "VexlaShared/WidgetView.h"
#include "WidgetKit/Extension/WidgetContainer.h"
#include "WidgetKit/Host/Desktop/DesktopProgram.h"
#include "WidgetKit/Host/Desktop/WidgetWindow.h"
#include "WidgetKit/Host/Session/URLOpener.h"
#include "WidgetKit/WidgetPreferences.h"

namespace {

using widgetkit::WidgetFamily;

struct Probe {
    WidgetFamily family = WidgetFamily::systemMedium;
    std::string displayName;
    std::unique_ptr<widgetkit::WidgetWindow> window;
    bool announce = false;  // a picture was given that has not been drawn yet

    // The entry as the widget draws it now, at the window's scale.
    void show() {
        const std::optional<vexla::WidgetSnapshot> snapshot =
            vexla::WidgetSnapshot::load(vexla::WidgetSnapshot::realHome());
        const auto container = widgetkit::WidgetContainer::forFamily(family);
        if (!container) return;
        const widgetkit::WidgetRendering rendering =
            container->render(vexla::VexlaWidgetView(snapshot, family));
        const int scale = window->monitorScale();
        const std::optional<ui::Bitmap> bitmap =
            ui::rasterize(rendering.displayList, container->renderOptions(scale));
        if (!bitmap) {
            std::fprintf(stderr, "the picture was not drawn\n");
            return;
        }
        widgetkit::WindowContent content;
        content.pixelWidth = bitmap->width();
        content.pixelHeight = bitmap->height();
        content.pixelStride = bitmap->strideBytes();
        const auto pixels = bitmap->premultipliedPixels();
        content.pixels.assign(reinterpret_cast<const char*>(pixels.data()), pixels.size_bytes());
        content.scale = scale;
        for (const ui::LinkRegion& link : rendering.content.links) {
            content.links.push_back(widgetkit::WindowLink{link.rect, link.url});
        }
        content.widgetURL = widgetkit::widgetURL(rendering.content);
        content.accessibility = widgetkit::accessibilityTree(rendering.content, displayName);
        announce = true;
        window->show(std::move(content));
    }
};

void activate(GtkApplication* app, gpointer data) {
    auto* probe = static_cast<Probe*>(data);
    widgetkit::WidgetWindow::Options options;
    options.title = probe->displayName;
    options.placeName = "accessible";
    options.points = probe->family == WidgetFamily::systemSmall ? ui::Size{170, 170} : ui::Size{364, 170};
    options.position = std::pair{40, 30};
    options.program = "vexla-widget";
    widgetkit::WidgetWindow::Handlers handlers;
    handlers.open = [](const std::string& url) {
        if (const std::optional<widgetkit::URLOpenFailure> failure = widgetkit::openURL(url)) {
            std::fprintf(stderr, "%s\n", failure->message.c_str());
            return;
        }
        std::printf("opened %s\n", url.c_str());
        std::fflush(stdout);
    };
    handlers.scaleChanged = [probe] { probe->show(); };
    probe->window = std::make_unique<widgetkit::WidgetWindow>(app, options, handlers);

    // After the window's own drawing: once that frame is on the server, the picture is there.
    g_signal_connect_after(probe->window->window(), "draw",
                           G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer shown) {
                               auto* drawn = static_cast<Probe*>(shown);
                               if (!drawn->announce) return gboolean{FALSE};
                               drawn->announce = false;
                               g_idle_add(
                                   +[](gpointer) {
                                       gdk_display_sync(gdk_display_get_default());
                                       std::fprintf(stderr, "drawn\n");
                                       return gboolean{G_SOURCE_REMOVE};
                                   },
                                   nullptr);
                               return gboolean{FALSE};
                           }),
                           probe);
    probe->show();
}

}  // namespace

int main(int argc, char** argv) {
    // As the host: the user's language for texts, the C conventions for numbers in files.
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
    foundation::setMainBundleTextDomain("vexla-widget");
    Probe probe;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--family") == 0 && i + 1 < argc) {
            const std::string family = argv[++i];
            if (family != "small" && family != "medium") return 2;
            probe.family = family == "small" ? WidgetFamily::systemSmall : WidgetFamily::systemMedium;
        } else {
            std::fprintf(stderr, "usage: accessible-widget-probe [--family small|medium]\n");
            return 2;
        }
    }
    probe.displayName = foundation::localizedString("Mac Health");
    widgetkit::setDesktopProgramName("vexla-widget");
    GtkApplication* app = gtk_application_new("dev.vexla.AccessibleWidgetProbe", G_APPLICATION_NON_UNIQUE);
    g_signal_connect(app, "activate", G_CALLBACK(activate), &probe);
    for (const int number : {SIGTERM, SIGINT}) {
        g_unix_signal_add(
            number,
            +[](gpointer application) {
                g_application_quit(G_APPLICATION(application));
                return gboolean{G_SOURCE_CONTINUE};
            },
            app);
    }
    g_unix_signal_add(
        SIGUSR1,
        +[](gpointer data) {
            auto* shown = static_cast<Probe*>(data);
            if (shown->window) shown->show();
            return gboolean{G_SOURCE_CONTINUE};
        },
        &probe);
    const int status = g_application_run(G_APPLICATION(app), 0, nullptr);
    probe.window.reset();
    g_object_unref(app);
    return status;
}
