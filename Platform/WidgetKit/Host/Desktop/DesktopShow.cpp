#include "WidgetKit/Host/Desktop/DesktopShow.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif
#include <unistd.h>

#include "Foundation/FileIO.h"
#include "WidgetKit/Host/Desktop/DesktopBackend.h"
#include "WidgetKit/Host/Desktop/DesktopColorScheme.h"
#include "WidgetKit/Host/Desktop/DesktopMainLoop.h"
#include "WidgetKit/Host/Desktop/DesktopProgram.h"
#include "WidgetKit/Host/Desktop/DisplayFailure.h"
#include "WidgetKit/Host/Desktop/MainLoopSource.h"
#include "WidgetKit/Host/Desktop/PassThread.h"
#include "WidgetKit/Host/Desktop/WidgetWindow.h"
#include "WidgetKit/Host/Session/HostBusName.h"
#include "WidgetKit/Host/Session/LinkNotice.h"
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

// `text` with its first "%@" replaced by `value`.
std::string filledIn(std::string text, const std::string& value) {
    if (const std::size_t at = text.find("%@"); at != std::string::npos) text.replace(at, 2, value);
    return text;
}

std::filesystem::path autostartFile(const AutostartEntry& entry) {
    return userConfigFolder() / "autostart" / entry.file;
}

// Adds or removes the login's entry for the widget; why not, when it could not.
std::optional<std::string> setStartsAtLogin(const AutostartEntry& entry, bool starts) {
    const std::filesystem::path file = autostartFile(entry);
    std::error_code error;
    if (!starts) {
        std::filesystem::remove(file, error);
        if (error) return "cannot remove '" + file.string() + "': " + error.message();
        return std::nullopt;
    }
    if (!foundation::createDirectories(file.parent_path(), error) ||
        !foundation::writeAtomically(file, entry.contents, error)) {
        return "cannot write '" + file.string() + "': " + error.message();
    }
    return std::nullopt;
}

// The widget's menu: what a right click on any of its windows opens.
class WidgetMenu {
  public:
    WidgetMenu(const DesktopShowSetup& setup, const DesktopShowHandlers& handlers, GApplication* application,
               std::vector<std::unique_ptr<WidgetWindow>>& windows)
        : setup_(setup), handlers_(handlers), application_(application), windows_(windows) {}
    WidgetMenu(const WidgetMenu&) = delete;
    WidgetMenu& operator=(const WidgetMenu&) = delete;
    ~WidgetMenu() {
        if (menu_ != nullptr) gtk_widget_destroy(menu_);
    }

    // Made afresh each time, so that its check items say how things are now.
    void open(const GdkEvent* trigger, GtkWidget* over) {
        if (menu_ != nullptr) gtk_widget_destroy(menu_);
        menu_ = gtk_menu_new();
        item(setup_.texts.reloadNow,
             [this] { g_action_group_activate_action(G_ACTION_GROUP(application_), "reload", nullptr); });
        gtk_menu_shell_append(GTK_MENU_SHELL(menu_), gtk_separator_menu_item_new());
        for (std::size_t i = 0; i < windows_.size(); ++i) {
            check(setup_.windows[i].menuLabel, windows_[i]->shown(), [this, i](bool shown) {
                // The last window shown stays: a widget with none would be left with no menu.
                const bool another = std::any_of(windows_.begin(), windows_.end(), [&](const auto& window) {
                    return window.get() != windows_[i].get() && window->shown();
                });
                if (shown || another) windows_[i]->setShown(shown);
            });
        }
        check(setup_.texts.startAtLogin, std::filesystem::exists(autostartFile(setup_.autostart)),
              [this](bool starts) {
                  if (const std::optional<std::string> failure = setStartsAtLogin(setup_.autostart, starts)) {
                      handlers_.loop.note(*failure);
                  }
              });
        item(setup_.texts.resetPosition, [this] {
            for (const auto& window : windows_) window->resetPlace();
        });
        gtk_menu_shell_append(GTK_MENU_SHELL(menu_), gtk_separator_menu_item_new());
        // Ends the host as SIGTERM does: the loop quits, the windows go, the status is 0.
        item(setup_.texts.closeWidget, [] { std::raise(SIGTERM); });
        gtk_widget_show_all(menu_);
        if (trigger != nullptr) {
            gtk_menu_popup_at_pointer(GTK_MENU(menu_), trigger);
        } else {
            gtk_menu_popup_at_widget(GTK_MENU(menu_), over, GDK_GRAVITY_CENTER, GDK_GRAVITY_NORTH_WEST,
                                     nullptr);
        }
    }

  private:
    template <class Action>
    void item(const std::string& label, Action action) {
        GtkWidget* entry = gtk_menu_item_new_with_label(label.c_str());
        connect(entry, "activate", std::function<void()>(std::move(action)));
        gtk_menu_shell_append(GTK_MENU_SHELL(menu_), entry);
    }

    template <class Action>
    void check(const std::string& label, bool active, Action action) {
        GtkWidget* entry = gtk_check_menu_item_new_with_label(label.c_str());
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(entry), active ? TRUE : FALSE);
        connect(entry, "toggled", std::function<void()>([entry, action = std::move(action)] {
                    action(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(entry)) != FALSE);
                }));
        gtk_menu_shell_append(GTK_MENU_SHELL(menu_), entry);
    }

    // The action lives as long as the item.
    static void connect(GtkWidget* entry, const char* signal, std::function<void()> action) {
        auto* owned = new std::function<void()>(std::move(action));
        g_signal_connect_data(
            entry, signal,
            G_CALLBACK(+[](GtkWidget*, gpointer data) { (*static_cast<std::function<void()>*>(data))(); }),
            owned, +[](gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); },
            GConnectFlags{});
    }

    const DesktopShowSetup& setup_;
    const DesktopShowHandlers& handlers_;
    GApplication* application_;
    std::vector<std::unique_ptr<WidgetWindow>>& windows_;
    GtkWidget* menu_ = nullptr;
};

// GTK opened without its GL probe: the widget draws with Cairo into software surfaces, and the probe
// would load the GL driver (tens of megabytes resident) for nothing. Only GTK sees the setting:
// what a click launches gets the environment as it was.
bool openToolkitWithoutGL() {
    const char* given = std::getenv("GDK_GL");
    const std::optional<std::string> before =
        given != nullptr ? std::optional<std::string>(given) : std::nullopt;
    ::setenv("GDK_GL", "disable", 1);
    const bool opened = gtk_init_check(nullptr, nullptr) != FALSE;
    if (before) {
        ::setenv("GDK_GL", before->c_str(), 1);
    } else {
        ::unsetenv("GDK_GL");
    }
    return opened;
}

// The action by which a second `show` asks the first for a window it would show: its place name.
constexpr const char* kShowWindowAction = "show-window";

// A Wayland compositor that keeps no window below the others: the widget is a window like any.
bool isPlainWaylandWindow(GdkDisplay* display) {
#ifdef GDK_WINDOWING_WAYLAND
    return GDK_IS_WAYLAND_DISPLAY(display) &&
           !gdk_wayland_display_query_registry(display, "zwlr_layer_shell_v1");
#else
    (void)display;
    return false;
#endif
}

// This user's widget already runs on this display: it shows the windows this one would have, and
// is activated, which reloads it; then this one ends. Running the application is what activates the
// first and leaves the bus.
void handToRunningWidget(GApplication* application, const DesktopShowSetup& setup) {
    for (const DesktopWindowSetup& window : setup.windows) {
        if (!window.shown) continue;
        g_action_group_activate_action(G_ACTION_GROUP(application), kShowWindowAction,
                                       g_variant_new_string(window.placeName.c_str()));
    }
    g_application_run(application, 0, nullptr);
}

// The first `show`'s side of it: the window of that place name shown, if it was hidden, and a
// reload when activated.
class ShowWindowAction {
  public:
    ShowWindowAction(GApplication* application, const DesktopShowSetup& setup,
                     std::vector<std::unique_ptr<WidgetWindow>>& windows)
        : application_(application),
          setup_(setup),
          windows_(windows),
          action_(g_simple_action_new(kShowWindowAction, G_VARIANT_TYPE_STRING)) {
        g_signal_connect(action_, "activate", G_CALLBACK(&ShowWindowAction::activated), this);
        g_action_map_add_action(G_ACTION_MAP(application_), G_ACTION(action_));
        // A second `show` activates the application: the widget reloads.
        activateHandler_ =
            g_signal_connect(application_, "activate", G_CALLBACK(+[](GApplication* app, gpointer) {
                                 g_action_group_activate_action(G_ACTION_GROUP(app), "reload", nullptr);
                             }),
                             nullptr);
    }
    ShowWindowAction(const ShowWindowAction&) = delete;
    ShowWindowAction& operator=(const ShowWindowAction&) = delete;
    ~ShowWindowAction() {
        g_signal_handler_disconnect(application_, activateHandler_);
        g_action_map_remove_action(G_ACTION_MAP(application_), kShowWindowAction);
        g_signal_handlers_disconnect_by_data(action_, this);
        g_object_unref(action_);
    }

  private:
    static void activated(GSimpleAction* /*action*/, GVariant* parameter, gpointer self) {
        const auto& owner = *static_cast<ShowWindowAction*>(self);
        if (parameter == nullptr || !g_variant_is_of_type(parameter, G_VARIANT_TYPE_STRING)) return;
        const std::string name = g_variant_get_string(parameter, nullptr);
        for (std::size_t i = 0; i < owner.windows_.size() && i < owner.setup_.windows.size(); ++i) {
            if (owner.setup_.windows[i].placeName == name) owner.windows_[i]->setShown(true);
        }
    }

    GApplication* application_;
    const DesktopShowSetup& setup_;
    std::vector<std::unique_ptr<WidgetWindow>>& windows_;
    GSimpleAction* action_;
    gulong activateHandler_ = 0;
};

}  // namespace

std::optional<std::string> showOnDesktop(const DesktopShowSetup& setup, const DesktopShowHandlers& handlers) {
    // 1. The display (X11 through Xwayland where the compositor keeps no window below), and the
    //    application: one per user and display, registered so that `reload` reaches it and a second
    //    `show` finds it.
    const bool throughXWayland = preferXWaylandWithoutLayerShell();
    if (!openToolkitWithoutGL()) {
        return displayOpenFailure(displayNamesFromEnvironment());
    }
    const std::string& program = setup.loop.program;
    setDesktopProgramName(program);
    GdkDisplay* display = gdk_display_get_default();
    const std::unique_ptr<GtkApplication, GObjectRelease> application(
        gtk_application_new(desktopApplicationID(program, getuid(), gdk_display_get_name(display)).c_str(),
                            G_APPLICATION_DEFAULT_FLAGS));
    if (GError* error = nullptr; !g_application_register(G_APPLICATION(application.get()), nullptr, &error)) {
        handlers.loop.note(std::string("`reload` will not reach this host: ") +
                           (error ? error->message : "no session bus"));
        g_clear_error(&error);
    } else if (g_application_get_is_remote(G_APPLICATION(application.get())) != FALSE) {
        handToRunningWidget(G_APPLICATION(application.get()), setup);
        handlers.loop.note(setup.texts.alreadyRunning);
        return std::nullopt;
    }
    if (throughXWayland) {
        handlers.loop.note("the compositor has no layer shell: the widget is on Xwayland, kept below there");
    } else if (isPlainWaylandWindow(display)) {
        handlers.loop.note(
            "the compositor has no layer shell: the widget is a plain window, placed by the "
            "compositor and not kept below other windows");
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
    //    A window the command line left out is made hidden, for the menu to show.
    std::vector<std::unique_ptr<WidgetWindow>> windows;
    WidgetMenu menu(setup, handlers, G_APPLICATION(application.get()), windows);
    std::optional<std::pair<int, int>> position = setup.position;
    DefaultWindowPlaces defaults;
    for (std::size_t i = 0; i < setup.windows.size(); ++i) {
        const DesktopWindowSetup& window = setup.windows[i];
        const double pixelsPerPoint = drawing.scale / primaryMonitorScale();
        const ui::Size onScreen{std::ceil(window.points.width * pixelsPerPoint),
                                std::ceil(window.points.height * pixelsPerPoint)};
        // A hidden window has its place in the stack too (unless it has one saved), so that shown
        // later it stands below the others rather than over them.
        const std::optional<std::pair<int, int>> asked = window.shown ? position : std::nullopt;
        WindowPlace fallback = defaults.take(onScreen);
        if (position && !window.shown) fallback = WindowPlace{position->first, position->second};
        WidgetWindow::Options options{setup.title, window.placeName, window.points, asked,
                                      program,     fallback,         window.shown};
        if (position) position->second += static_cast<int>(onScreen.height) + DefaultWindowPlaces::kGap;
        WidgetWindow::Handlers windowHandlers{
            [&handlers, &setup, &application](const std::string& url) {
                const std::optional<URLOpenFailure> failure = openURL(url);
                if (!failure) return;
                handlers.loop.note(failure->message);
                // Started at login, the widget has no terminal: the desktop says it too.
                if (failure->kind == URLOpenFailure::Kind::noApplication) {
                    notifyUnopenedLink(
                        G_APPLICATION(application.get()), setup.texts.linkNotOpened,
                        filledIn(setup.texts.noApplicationFormat, "“" + failure->scheme + ":”"));
                }
            },
            [&, i] {
                if (setup.scale || !started || passes == nullptr) return;
                const double scale = windows[i]->monitorScale();
                passes->post([&handlers, i, scale] { handlers.scaleChanged(i, scale); });
            },
            [&menu, &windows, i](const GdkEvent* trigger) {
                menu.open(trigger, GTK_WIDGET(windows[i]->window()));
            }};
        windows.push_back(std::make_unique<WidgetWindow>(application.get(), options, windowHandlers));
    }
    const ShowWindowAction showWindow(G_APPLICATION(application.get()), setup, windows);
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
