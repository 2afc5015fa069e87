#include "WidgetKit/Host/Desktop/DesktopShow.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <gtk/gtk.h>

#include "WidgetKit/Host/Desktop/DesktopColorScheme.h"
#include "WidgetKit/Host/Desktop/DesktopMainLoop.h"
#include "WidgetKit/Host/Desktop/DesktopProgram.h"
#include "WidgetKit/Host/Desktop/DisplayFailure.h"
#include "WidgetKit/Host/Desktop/MainLoopSource.h"
#include "WidgetKit/Host/Desktop/PassThread.h"
#include "WidgetKit/Host/Desktop/WidgetWindow.h"
#include "WidgetKit/Host/Session/HostBusName.h"
#include "WidgetKit/Host/Session/URLOpener.h"

namespace widgetkit {

namespace {

struct GObjectRelease {
    void operator()(gpointer object) const { g_object_unref(object); }
};

// The scale the monitor of the default display asks for, before any window is shown.
int primaryMonitorScale() {
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = display == nullptr ? nullptr : gdk_display_get_primary_monitor(display);
    if (monitor == nullptr && display != nullptr) monitor = gdk_display_get_monitor(display, 0);
    return monitor == nullptr ? 1 : std::max(1, gdk_monitor_get_scale_factor(monitor));
}

// What the pass thread draws for the windows, handed to the main loop, which alone may touch them.
// Only the latest picture of each window counts: one drawn over before it was shown is dropped.
class WindowMailbox {
  public:
    WindowMailbox(std::size_t windows, std::function<void(std::size_t window, WindowContent content)> show)
        : latest_(windows), show_(std::move(show)), woken_([this] { deliver(); }) {}

    // From any thread.
    void post(std::size_t window, WindowContent content) {
        {
            const std::lock_guard lock(lock_);
            if (window >= latest_.size()) return;
            latest_[window] = std::move(content);
        }
        woken_.wake();
    }

  private:
    void deliver() {
        std::vector<std::optional<WindowContent>> latest(latest_.size());
        {
            const std::lock_guard lock(lock_);
            latest.swap(latest_);
        }
        for (std::size_t window = 0; window < latest.size(); ++window) {
            if (latest[window]) show_(window, std::move(*latest[window]));
        }
    }

    std::mutex lock_;
    std::vector<std::optional<WindowContent>> latest_;
    std::function<void(std::size_t, WindowContent)> show_;
    MainLoopWakeup woken_;
};

}  // namespace

std::optional<std::string> showOnDesktop(const DesktopShowSetup& setup, const DesktopShowHandlers& handlers) {
    // 1. The display and the application, registered so that `reload` reaches it.
    if (!gtk_init_check(nullptr, nullptr)) {
        return displayOpenFailure(displayNamesFromEnvironment());
    }
    const std::string& program = setup.loop.program;
    setDesktopProgramName(program);
    const std::unique_ptr<GtkApplication, GObjectRelease> application(
        gtk_application_new(hostApplicationID(program).c_str(), G_APPLICATION_DEFAULT_FLAGS));
    if (GError* error = nullptr; !g_application_register(G_APPLICATION(application.get()), nullptr, &error)) {
        handlers.loop.note(std::string("`reload` will not reach this host: ") +
                           (error ? error->message : "no session bus"));
        g_clear_error(&error);
    }
    // Held, so that the application does not quit when it has no window yet.
    g_application_hold(G_APPLICATION(application.get()));

    // 2. The drawing the windows start with: the monitor's scale and the desktop's scheme unless the
    //    command line fixes them; changes to either are passed on once the windows are drawn.
    //    Both are passed to the host on the pass thread, between passes.
    bool started = false;
    PassThread* passes = nullptr;
    DesktopColorScheme desktopScheme([&](ui::ColorScheme scheme) {
        if (setup.colorScheme || !started || passes == nullptr) return;
        passes->post([&handlers, scheme] { handlers.colorSchemeChanged(scheme); });
    });
    const WindowDrawing drawing{setup.scale.value_or(primaryMonitorScale()),
                                setup.colorScheme.value_or(desktopScheme.current())};

    // 3. One window per size. With a position, the windows stand one below the other from there;
    //    without, or without a saved place, they stack from the top left.
    std::vector<std::unique_ptr<WidgetWindow>> windows;
    std::optional<std::pair<int, int>> position = setup.position;
    DefaultWindowPlaces defaults;
    for (std::size_t i = 0; i < setup.windows.size(); ++i) {
        const DesktopWindowSetup& window = setup.windows[i];
        const double pixelsPerPoint = drawing.scale / primaryMonitorScale();
        const ui::Size onScreen{std::ceil(window.points.width * pixelsPerPoint),
                                std::ceil(window.points.height * pixelsPerPoint)};
        WidgetWindow::Options options{setup.title, window.placeName, window.points,
                                      position,    program,          defaults.take(onScreen)};
        if (position) position->second += static_cast<int>(onScreen.height) + DefaultWindowPlaces::kGap;
        WidgetWindow::Handlers windowHandlers{
            [&handlers](const std::string& url) {
                if (const std::optional<std::string> failure = openURL(url)) {
                    handlers.loop.note(*failure);
                }
            },
            [&, i] {
                if (setup.scale || !started || passes == nullptr) return;
                const double scale = windows[i]->monitorScale();
                passes->post([&handlers, i, scale] { handlers.scaleChanged(i, scale); });
            }};
        windows.push_back(std::make_unique<WidgetWindow>(application.get(), options, windowHandlers));
    }
    auto mailbox = std::make_unique<WindowMailbox>(
        windows.size(),
        [&windows](std::size_t window, WindowContent content) { windows[window]->show(std::move(content)); });
    handlers.start(drawing, [box = mailbox.get()](std::size_t window, WindowContent content) {
        box->post(window, std::move(content));
    });
    started = true;

    // 4. The loop, until a pass ends it, or SIGINT or SIGTERM.
    runDesktopMainLoop(setup.loop, handlers.loop, G_APPLICATION(application.get()),
                       [&passes](PassThread& running) { passes = &running; });
    passes = nullptr;
    mailbox.reset();
    windows.clear();
    g_application_release(G_APPLICATION(application.get()));
    return std::nullopt;
}

}  // namespace widgetkit
