#pragma once

// The names hosts take on the session bus: "org.widgetkit.Host.PROGRAM.pPID", one per process, and
// "org.widgetkit.Host.PROGRAM.show.uUID.dDISPLAY", one per user and display for the desktop widget,
// so that every host of a program can be found by the part before the process or the user.

#include <optional>
#include <string>
#include <string_view>

namespace widgetkit {

// "org.widgetkit.Host.PROGRAM.", where PROGRAM is the executable's name (a path loses its folders)
// with every character outside [A-Za-z0-9_] made '_', so that the name is also an object path.
std::string hostApplicationIDPrefix(std::string_view program);

// The application id a host process registers on the session bus: one per process, so that
// `reload` reaches every host of the user. `program` is the executable's name.
std::string hostApplicationID(const std::string& program);

// The application id of the desktop widget of `program` for user `uid` on the display named
// `display` (GDK's name of it: ":0", "wayland-1"), the same in every process, so that a second one
// finds the first. A display's screen (":0.0") is the display; characters outside [A-Za-z0-9_] are
// '_', and a name too long for the bus is cut, keeping its end, where displays differ.
std::string desktopApplicationID(const std::string& program, unsigned long uid, std::string_view display);

// Where an application exports its actions, as GApplication derives it: "/" and the id with '.' as
// '/' and '-' as '_'. Absent when that is no object path (a peer's name is never trusted to be one).
std::optional<std::string> applicationObjectPath(std::string_view id);

}  // namespace widgetkit
