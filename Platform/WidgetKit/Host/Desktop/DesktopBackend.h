#pragma once

namespace widgetkit {

// Chooses GDK's back end before GTK starts. On a Wayland compositor without the layer shell (GNOME,
// weston), a window cannot be kept below the others; where an X server answers there too
// (Xwayland), the widget goes there, where the window manager honours the desktop type and the
// keep-below hints. A back end the user chose (GDK_BACKEND) is left as it is. Whether it chose X11.
bool preferXWaylandWithoutLayerShell();

}  // namespace widgetkit
