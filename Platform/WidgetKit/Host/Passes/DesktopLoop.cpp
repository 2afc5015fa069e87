/*
 * Connects the timeline passes to the desktop module's loop. The loop calls the pass handler with
 * a reason; the handler reloads or refreshes, and answers with either the end of the loop or the
 * date to be woken at next. A status that ends the loop travels back to runDesktopLoop through the
 * shared `ended`.
 */
#include "WidgetKit/Host/Passes/DesktopLoop.h"

#include <optional>
#include <string>
#include <utility>

#include "Foundation/ISO8601.h"
#include "WidgetKit/Host/Passes/WidgetFolders.h"
#include "WidgetKit/Sandbox/SandboxStartup.h"

namespace widgetkit {

// "2026-12-18T22:50:00.000Z (a reload request): systemSmall: a snapshot; systemMedium: a snapshot;
// next reload 2026-12-18T23:20:00.000Z"
std::string passStatusLine(const foundation::Date& now, const std::string& reason,
                           const TimelinePasses& passes, const std::vector<std::filesystem::path>& folders) {
    std::string line = foundation::iso8601StringWithMilliseconds(now) + " (" + reason + "): ";
    std::string summary = passes.lastPassSummary();
    // An empty state is explained by the fault in the record when there is one, else by a reason
    // worked out from the folders.
    if (passes.lastPassShowsEmptyState()) {
        summary += " (" + passes.lastPassRecordFault().value_or(emptyStateReason(folders)) + ")";
    }
    line += summary.empty() ? std::string("nothing to show") : summary;
    const std::optional<foundation::Date> next = passes.reloadDate();
    line += next ? "; next reload " + foundation::iso8601StringWithMilliseconds(*next)
                 : std::string("; no reload due");
    return line;
}

DesktopLoopSetup desktopLoopSetup(const CommandContext& context, std::vector<std::filesystem::path> folders) {
    return {context.programName(), std::move(folders), sandboxRealHome()};
}

DesktopLoopHandlers desktopLoopHandlers(const CommandContext& context, TimelinePasses& passes,
                                        std::vector<std::filesystem::path> folders,
                                        std::optional<HostStatus>& ended) {
    // The handlers hold the context, the passes and `ended` by reference, so all three must
    // outlive them; the folders are moved into the handler, which owns them.
    const auto pass = [&context, &passes, &ended, folders = std::move(folders)](const PassReason& reason) {
        const foundation::Date now = foundation::Date::now();
        // The alarm also wakes the host for a later entry of the same timelines: those are drawn by
        // the pass's extension; every other reason asks for new timelines.
        const bool fresh = reason.kind != PassReason::Kind::reloadDate || passes.reloadDue(now);
        // A wake for a later entry at 22:55, with the reload due at 23:20, takes refresh; the wake
        // at which the reload is due takes reload. Both use the same `now` as the check.
        const std::optional<HostStatus> status = fresh ? passes.reload(now) : passes.refresh(now);
        // Given up as the host ends: nothing was shown, nothing to say.
        if (passes.cancelled()) return DesktopPassOutcome{true, std::nullopt};
        // Only a reload is noted; a refresh for a later entry passes without a line.
        if (fresh) context.note(passStatusLine(now, reason.text, passes, folders));
        if (status) {
            // Stored before returning, since the outcome itself has no room for the status.
            ended = status;
            return DesktopPassOutcome{true, std::nullopt};
        }
        return DesktopPassOutcome{false, passes.wakeDate(now)};
    };
    return {pass, [&context](const std::string& message) { context.note(message); },
            [&passes] { passes.cancel(); }};
}

HostStatus runDesktopLoop(const CommandContext& context, TimelinePasses& passes,
                          const DesktopModule& desktop) {
    const std::vector<std::filesystem::path> folders = extensionReadableFolders();
    std::optional<HostStatus> ended;
    desktop.runLoop(desktopLoopSetup(context, folders), desktopLoopHandlers(context, passes, folders, ended));
    // Still empty when a cancelled pass ended the loop, which therefore counts as success.
    return ended.value_or(HostStatus::success);
}

}  // namespace widgetkit
