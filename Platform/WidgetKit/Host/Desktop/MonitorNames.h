#pragma once

#include <gtk/gtk.h>

#include <string>

namespace widgetkit {

// The name of the output a monitor shows, as the desktop's settings name it and as it stays from one
// login to the next: the connector ("HDMI-A-1", "eDP-1"; under Wayland from xdg-output, under X11
// from RandR), else its maker and model. Empty when the monitor says nothing of itself. Asked once
// per monitor; on GTK's thread.
std::string monitorName(GdkMonitor* monitor);

}  // namespace widgetkit
