#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gio/gio.h>

#include "WidgetKit/Host/CommandContext.h"
#include "WidgetKit/Host/TimelinePasses.h"

namespace widgetkit {

// A desktop host's life on the GLib main loop: a first pass at once, then a new pass at the reload
// date, when the widget's folders change, on `reload` (the "reload" action of `application`, which
// is registered on the session bus; null: one is made for the loop) and on SIGHUP; the current
// entries drawn again as later ones come due; one status line per pass on the error stream. Ends
// on SIGINT or SIGTERM (success) or when presenting fails (that status).
HostStatus runDesktopLoop(const CommandContext& context, TimelinePasses& passes, GApplication* application);

// The status line of a pass made at `now` for `reason`: what each instance shows, why it shows the
// empty state (the state of `folders`, those the extension may read), and the next reload.
std::string passStatusLine(const foundation::Date& now, const std::string& reason,
                           const TimelinePasses& passes, const std::vector<std::filesystem::path>& folders);

}  // namespace widgetkit
