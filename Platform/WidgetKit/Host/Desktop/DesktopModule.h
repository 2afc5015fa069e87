#pragma once

// The desktop module: the host's GLib main loop with what wakes it, and the widget's windows (GTK),
// loaded only by `run` (its loop) and `show`, so that no other command loads GTK or GLib. Its one
// export is the entry below, answering this table. The host keeps the timelines and what each pass
// does: the module calls back for them, and asks nothing of the host's own code.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Foundation/Date.h"
#include "UI/Color.h"
#include "UI/Geometry.h"
#include "WidgetKit/Host/Desktop/PassReason.h"
#include "WidgetKit/Host/Desktop/WindowContent.h"

namespace widgetkit {

struct DesktopLoopSetup {
    std::string program;  // the executable's name: its id on the session bus
    // The folders the widget reads (a change reloads), each watched up to `home`.
    std::vector<std::filesystem::path> watched;
    std::filesystem::path home;
};

// What a pass leaves the loop to do: end, or otherwise wake for the next pass at `wakeAt` (absent:
// only when an event asks for one).
struct DesktopPassOutcome {
    bool endsLoop = false;
    std::optional<foundation::Date> wakeAt;
};

// The host's side of the loop. Passes run on a thread of their own, one at a time, so that an
// extension that is slow or hung never holds up the loop: the windows keep drawing, `reload` is
// answered, signals are heard. Triggers that come while a pass runs fold into one pass after it.
struct DesktopLoopHandlers {
    // A pass, the first for the start; then one per trigger (the reload date, "SIGHUP"...). Called on
    // the pass thread, never two at once.
    std::function<DesktopPassOutcome(const PassReason& reason)> pass;
    // One line on the error stream that ends nothing; from either thread.
    std::function<void(const std::string& message)> note;
    // The loop ends (a signal, or a pass said so): called from the loop's thread while a pass may
    // still be running, which must then end promptly and ask for nothing more. Optional.
    std::function<void()> cancel;
};

// How a window draws its instance.
struct WindowDrawing {
    double scale = 1;
    ui::ColorScheme colorScheme = ui::ColorScheme::light;
};

// One window of `show`, and the instance it shows.
struct DesktopWindowSetup {
    std::string placeName;  // its saved place's key: "small"
    ui::Size points;
    std::string menuLabel;  // the menu's check item that shows or hides it: "Show small"
    bool shown = true;      // false: hidden until the menu shows it
};

// The texts of the widget's menu and notices, in the user's language (the module has no string table).
struct DesktopTexts {
    std::string reloadNow = "Reload now";
    std::string startAtLogin = "Start at login";
    std::string resetPosition = "Reset position";
    std::string closeWidget = "Close widget";
    std::string linkNotOpened = "The link cannot be opened";
    // "%@" stands for the link's scheme: "No application is set to open %@ links."
    std::string noApplicationFormat = "No application is set to open %@ links.";
    // A second `show` on the display, which hands over to the first and ends.
    std::string alreadyRunning = "the widget is already on this display; it reloads";
};

// What "Start at login" writes to `$XDG_CONFIG_HOME/autostart/<file>`.
struct AutostartEntry {
    std::string file;      // "vexla-widget.desktop"
    std::string contents;  // the installed autostart entry's text
};

struct DesktopShowSetup {
    DesktopLoopSetup loop;
    std::string title;  // looked up in the program's string table: the module has none
    std::vector<DesktopWindowSetup> windows;
    std::optional<std::pair<int, int>> position;  // of the first window; the others below it
    std::optional<double> scale;                  // absent: the monitor's, followed
    std::optional<ui::ColorScheme> colorScheme;   // absent: the desktop's, followed
    DesktopTexts texts;
    AutostartEntry autostart;
};

// Puts a drawn entry into window `window`; callable from the pass thread (the window shows it from
// the loop).
using WindowPresenter = std::function<void(std::size_t window, WindowContent content)>;

struct DesktopShowHandlers {
    DesktopLoopHandlers loop;
    // Once the windows are up, before the first pass: how every window draws at first, and where
    // what is drawn goes.
    std::function<void(const WindowDrawing& drawing, WindowPresenter present)> start;
    // The desktop's colour scheme changed (only when the command line fixes none): every window
    // draws again in it. On the pass thread, between passes.
    std::function<void(ui::ColorScheme scheme)> colorSchemeChanged;
    // The monitor of window `window` changed its scale (only when the command line fixes none). On
    // the pass thread, between passes.
    std::function<void(std::size_t window, double scale)> scaleChanged;
};

struct DesktopModule {
    // Runs the loop until a pass ends it, or SIGINT or SIGTERM.
    void (*runLoop)(const DesktopLoopSetup& setup, const DesktopLoopHandlers& handlers);
    // Shows one window per setup window and runs the loop with them; why not, when there is no
    // display to show them on.
    std::optional<std::string> (*show)(const DesktopShowSetup& setup, const DesktopShowHandlers& handlers);
};

inline constexpr const char* kDesktopModuleFile = "libwidgetkit-desktop.so";
// extern "C" const widgetkit::DesktopModule* widgetkit_desktop_module();
inline constexpr const char* kDesktopModuleEntry = "widgetkit_desktop_module";

}  // namespace widgetkit
