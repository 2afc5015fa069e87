#pragma once

// Why the desktop could not be opened, in words a user can act on. GTK says only that it failed;
// the display's socket says why: nothing listens there, the connection is refused, the name is not
// one of a display.

#include <optional>
#include <string>
#include <string_view>

namespace widgetkit {

// The display names in force: absent for a variable unset or empty.
struct DisplayNames {
    std::optional<std::string> wayland;        // WAYLAND_DISPLAY
    std::optional<std::string> x11;            // DISPLAY
    std::optional<std::string> runtimeFolder;  // XDG_RUNTIME_DIR, where a relative Wayland name lives
};

// The environment's names.
DisplayNames displayNamesFromEnvironment();

// The message for a display that could not be opened, naming each display tried and the reason:
// "cannot open the X display ':7': nothing listens at /tmp/.X11-unix/X7 (No such file or directory)".
// Without a name at all it says which variables to set.
std::string displayOpenFailure(const DisplayNames& names);

}  // namespace widgetkit
