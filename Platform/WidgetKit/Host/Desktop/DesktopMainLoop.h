#pragma once

#include <functional>

#include <gio/gio.h>

#include "WidgetKit/Host/Desktop/DesktopModule.h"
#include "WidgetKit/Host/Desktop/PassThread.h"

namespace widgetkit {

// A desktop host's life on the GLib main loop: a first pass at once, then a pass at the date the
// last one asked to wake at, when the watched folders change, on `reload` (the "reload" action of
// `application`, which is registered on the session bus; null: one is made for the loop) and on
// SIGHUP. The passes run on a PassThread; `running`, if set, is handed it before the first pass (to
// post work of its own there) and must let go of it when this returns. Ends when a pass ends it, or
// on SIGINT or SIGTERM, cancelling the pass that runs then.
void runDesktopMainLoop(const DesktopLoopSetup& setup, const DesktopLoopHandlers& handlers,
                        GApplication* application, const std::function<void(PassThread&)>& running = {});

}  // namespace widgetkit
