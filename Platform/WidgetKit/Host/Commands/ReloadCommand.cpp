// The host's `reload` command: every host of this program the user runs reloads its widget now.
#include <string>

#include "WidgetKit/Host/Commands/Commands.h"
#include "WidgetKit/Host/Commands/HostModules.h"

namespace widgetkit {

CommandSyntax reloadSyntax() {
    return {"reload", "Ask every running widget host of this user to reload its widget now.", {}};
}

HostStatus requestReload(const CommandContext& context, const ParsedArguments& /*arguments*/) {
    const HostResult<const SessionModule*> session = sessionModule(context);
    // The module's load failure is already a status here, so it becomes the command's own.
    if (const auto* status = std::get_if<HostStatus>(&session)) {
        return *status;
    }
    const ReloadRequestOutcome outcome =
        std::get<const SessionModule*>(session)->requestReloadOfEveryHost(context.programName());
    // Tested before the count, so that a failed request is not reported as no host running.
    if (outcome.failure) {
        return context.runtimeError(*outcome.failure);
    }
    // Reaching no host is a runtime error, not a quiet success.
    if (outcome.reached == 0) {
        return context.runtimeError("no widget host is running");
    }
    // A count of 3 prints "3 widget hosts reload"; the status of the print is the command's.
    return context.print(outcome.reached == 1 ? std::string("1 widget host reloads")
                                              : std::to_string(outcome.reached) + " widget hosts reload");
}

}  // namespace widgetkit
