/*
 * Keeps the widgets current by making passes on a GLib main loop until a handler quits it or a
 * pass returns a status. One closure makes each pass: it asks for new timelines or redraws the
 * current ones, then hands the next wake date to the triggers. The triggers call that same closure
 * back, so they are created before the first pass, which can then set the alarm.
 */
#include "WidgetKit/Host/DesktopLoop.h"

#include <memory>
#include <optional>
#include <string>

#include "Foundation/ISO8601.h"
#include "WidgetKit/Host/ReloadTriggers.h"
#include "WidgetKit/Host/WidgetFolders.h"
#include "WidgetKit/Sandbox/SandboxStartup.h"

namespace widgetkit {

namespace {

// The pass closure compares its reason with this text, so an alarm that gave its reason in other
// words would count as a request for new timelines.
constexpr std::string_view kReloadDateReason = "the reload date";

struct GObjectRelease {
    void operator()(gpointer object) const { g_object_unref(object); }
};

}  // namespace

// "2026-12-18T22:50:00.000Z (a reload request): systemSmall: a snapshot; systemMedium: a snapshot;
// next reload 2026-12-18T23:20:00.000Z"
std::string passStatusLine(const foundation::Date& now, const std::string& reason,
                           const TimelinePasses& passes, const std::vector<std::filesystem::path>& folders) {
    std::string line = foundation::iso8601StringWithMilliseconds(now) + " (" + reason + "): ";
    std::string summary = passes.lastPassSummary();
    // The summary is searched as text, so the reason is appended once at its end, however many
    // instances show the empty state.
    if (summary.find("the empty state") != std::string::npos) {
        summary += " (" + emptyStateReason(folders) + ")";
    }
    line += summary.empty() ? std::string("nothing to show") : summary;
    const std::optional<foundation::Date> next = passes.reloadDate();
    line += next ? "; next reload " + foundation::iso8601StringWithMilliseconds(*next)
                 : std::string("; no reload due");
    return line;
}

HostStatus runDesktopLoop(const CommandContext& context, TimelinePasses& passes, GApplication* application) {
    // Filled only when the application is made here; one passed in stays the caller's and is not
    // unreferenced.
    std::unique_ptr<GApplication, GObjectRelease> own;
    if (application == nullptr) {
        own.reset(
            g_application_new(hostApplicationID(context.programName()).c_str(), G_APPLICATION_DEFAULT_FLAGS));
        application = own.get();
        GError* error = nullptr;
        if (!g_application_register(application, nullptr, &error)) {
            context.note(std::string("`reload` will not reach this host: ") +
                         (error ? error->message : "no session bus"));
            g_clear_error(&error);
        }
    }
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    std::optional<HostStatus> ended;
    const std::vector<std::filesystem::path> folders = extensionReadableFolders();
    std::unique_ptr<ReloadTriggers> triggers;
    const auto pass = [&](const std::string& reason) {
        const foundation::Date now = foundation::Date::now();
        // The alarm also wakes the host for a later entry of the same timelines: those are drawn by
        // the pass's extension; every other reason asks for new timelines.
        const bool fresh = reason != kReloadDateReason || passes.reloadDue(now);
        const std::optional<HostStatus> status = fresh ? passes.reload(now) : passes.refresh(now);
        if (fresh) context.note(passStatusLine(now, reason, passes, folders));
        if (status) {
            ended = status;
            g_main_loop_quit(loop);
            return;
        }
        if (triggers) triggers->reloadAt(passes.wakeDate(now));
    };
    triggers = std::make_unique<ReloadTriggers>(
        folders, sandboxRealHome(), application,
        ReloadHandlers{[&](const std::string& reason) { pass(reason); }, [&] { g_main_loop_quit(loop); }});
    pass("start");
    // A first pass that ends the host has quit a loop that was not yet running, and
    // g_main_loop_run would start it regardless, hence the test.
    if (!ended) g_main_loop_run(loop);
    // The triggers' handlers use the loop, so they go before its last reference does.
    triggers.reset();
    g_main_loop_unref(loop);
    return ended.value_or(HostStatus::success);
}

}  // namespace widgetkit
