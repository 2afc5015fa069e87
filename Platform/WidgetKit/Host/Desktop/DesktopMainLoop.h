#pragma once

#include <gio/gio.h>

#include "WidgetKit/Host/Desktop/DesktopModule.h"

namespace widgetkit {

// A desktop host's life on the GLib main loop: a first pass at once, then a pass at the date the
// last one asked to wake at, when the watched folders change, on `reload` (the "reload" action of
// `application`, which is registered on the session bus; null: one is made for the loop) and on
// SIGHUP. Ends when a pass ends it, or on SIGINT or SIGTERM.
void runDesktopMainLoop(const DesktopLoopSetup& setup, const DesktopLoopHandlers& handlers,
                        GApplication* application);

}  // namespace widgetkit
