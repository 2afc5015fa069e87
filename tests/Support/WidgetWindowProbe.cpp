// Shows one widget window with the synthetic picture, for the window tests to look at under a
// private X server. Prints the URL of every click on stdout, one a line, and "drawn" on stderr each
// time a picture it was given has reached the screen. SIGUSR1 shows a second, wider picture;
// SIGTERM and SIGINT end it.
//
// widget-window-probe [--position X,Y] [--place NAME]

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "Support/SyntheticWidgetPicture.h"
#include "WidgetKit/Host/Desktop/DesktopProgram.h"
#include "WidgetKit/Host/Desktop/WidgetWindow.h"

namespace {

constexpr ui::Size kSmall{170, 170};
constexpr ui::Size kWide{364, 170};

struct Probe {
    std::optional<std::pair<int, int>> position;
    std::string placeName = "small";
    std::unique_ptr<widgetkit::WidgetWindow> window;
    bool announce = false;  // a picture was given that has not been drawn yet

    void show(ui::Size points, const char* widgetURL) {
        announce = true;
        window->show(desktop_test::syntheticWindowContent(points, window->monitorScale(), widgetURL));
    }
};

std::optional<std::pair<int, int>> parsePosition(const char* text) {
    int x = 0;
    int y = 0;
    char extra = 0;
    if (std::sscanf(text, "%d,%d%c", &x, &y, &extra) != 2) return std::nullopt;
    return std::pair{x, y};
}

void activate(GtkApplication* app, gpointer data) {
    auto* probe = static_cast<Probe*>(data);
    widgetkit::WidgetWindow::Options options;
    options.title = "Mac Health";
    options.placeName = probe->placeName;
    options.points = kSmall;
    options.position = probe->position;
    options.program = "vexla-widget";
    widgetkit::WidgetWindow::Handlers handlers;
    handlers.open = [](const std::string& url) {
        std::printf("%s\n", url.c_str());
        std::fflush(stdout);
    };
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
    probe->show(kSmall, "vexlamac://widget");
}

}  // namespace

int main(int argc, char** argv) {
    Probe probe;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--position") == 0 && i + 1 < argc) {
            probe.position = parsePosition(argv[++i]);
            if (!probe.position) return 2;
        } else if (std::strcmp(argv[i], "--place") == 0 && i + 1 < argc) {
            probe.placeName = argv[++i];
        } else {
            std::fprintf(stderr, "usage: widget-window-probe [--position X,Y] [--place NAME]\n");
            return 2;
        }
    }
    widgetkit::setDesktopProgramName("vexla-widget");
    GtkApplication* app = gtk_application_new("dev.vexla.WidgetWindowProbe", G_APPLICATION_NON_UNIQUE);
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
            if (shown->window) shown->show(kWide, "vexlamac://wide");
            return gboolean{G_SOURCE_CONTINUE};
        },
        &probe);
    // No arguments for GApplication: they are the probe's.
    const int status = g_application_run(G_APPLICATION(app), 0, nullptr);
    probe.window.reset();
    g_object_unref(app);
    return status;
}
