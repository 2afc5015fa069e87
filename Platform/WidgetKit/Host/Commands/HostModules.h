#pragma once

// The host's modules, each loaded on the first command that needs it and kept for the process: the
// session module (GIO: `reload`'s request, opening a link) and the desktop module (GTK and the GLib
// main loop: `run`'s loop, `show`). A command that needs neither loads neither, nor their libraries.

#include "WidgetKit/Host/Commands/CommandContext.h"
#include "WidgetKit/Host/Desktop/DesktopModule.h"
#include "WidgetKit/Host/Session/SessionModule.h"

namespace widgetkit {

// The module's table; a runtime error naming the module and the loader's reason when it cannot be
// loaded.
HostResult<const SessionModule*> sessionModule(const CommandContext& context);
HostResult<const DesktopModule*> desktopModule(const CommandContext& context);

}  // namespace widgetkit
