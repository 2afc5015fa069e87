#pragma once

#include <string>

namespace widgetkit {

// Names the program to the desktop: GLib's program name, which is the name half of every X11 window's
// class, and the class half, both of which a desktop entry's StartupWMClass may match. Process-wide:
// call before the first window. GTK's start sets the class again (to the name capitalised), so a
// WidgetWindow sets it once more to its program.
void setDesktopProgramName(const std::string& program);

}  // namespace widgetkit
