#pragma once

#include <string>

namespace widgetkit {

// Names the program to the desktop: the X11 window class of every window (both its name and its
// class), which the desktop entry's StartupWMClass matches, and GLib's program name. Process-wide:
// call once, before GTK opens the display.
void setDesktopProgramName(const std::string& program);

}  // namespace widgetkit
