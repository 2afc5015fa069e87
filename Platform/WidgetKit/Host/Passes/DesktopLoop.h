#pragma once

// The host's half of a desktop loop: what each pass does, its status line, and the status the host
// ends with. The loop itself (GLib and what wakes it) is the desktop module's.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "WidgetKit/Host/Commands/CommandContext.h"
#include "WidgetKit/Host/Desktop/DesktopModule.h"
#include "WidgetKit/Host/Passes/TimelinePasses.h"

namespace widgetkit {

// The loop's setup for this process: its program, the folders the extension may read (`folders`)
// and the user's home they are watched up to.
DesktopLoopSetup desktopLoopSetup(const CommandContext& context, std::vector<std::filesystem::path> folders);

// The host's side of a loop over `passes`: a pass for every reason the loop gives (new timelines,
// or at the reload date only a later entry of the current ones when no reload is due yet), one
// status line per new pass on the error stream (`folders`: see passStatusLine). A pass that ends
// the host leaves its status in `ended` and ends the loop; the loop's end cancels `passes`, which
// are used by one thread at a time. `passes` and `ended` outlive the loop.
DesktopLoopHandlers desktopLoopHandlers(const CommandContext& context, TimelinePasses& passes,
                                        std::vector<std::filesystem::path> folders,
                                        std::optional<HostStatus>& ended);

// `run`'s loop: a first pass at once, then a new pass at the reload date, when the widget's folders
// change, on `reload` and on SIGHUP; the current entries drawn again as later ones come due. Ends on
// SIGINT or SIGTERM (success) or when presenting fails (that status).
HostStatus runDesktopLoop(const CommandContext& context, TimelinePasses& passes,
                          const DesktopModule& desktop);

// The status line of a pass made at `now` for `reason`: what each instance shows, why it shows the
// empty state (the state of `folders`, those the extension may read), and the next reload.
std::string passStatusLine(const foundation::Date& now, const std::string& reason,
                           const TimelinePasses& passes, const std::vector<std::filesystem::path>& folders);

}  // namespace widgetkit
