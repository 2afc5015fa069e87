// The host's `snapshot` command: the entry the widget shows now, or in the widget gallery.
#include "WidgetKit/Host/Commands/CommandOptions.h"
#include "WidgetKit/Host/Commands/CommandOutputs.h"
#include "WidgetKit/Host/Commands/Commands.h"
#include "WidgetKit/Host/Commands/EntrySelection.h"
#include "WidgetKit/Host/Commands/ExtensionRequests.h"

namespace widgetkit {

CommandSyntax snapshotSyntax() {
    // Takes the same requestOptions() as `timeline`, so both commands parse their arguments alike
    // and requestTarget can read either.
    return {"snapshot", "Ask the provider for a snapshot entry and print it as JSON.", requestOptions()};
}

HostStatus printSnapshot(const CommandContext& context, const ParsedArguments& arguments) {
    // Each step yields either its value or a HostStatus to end with, so a target that cannot be
    // resolved returns here before the provider is asked.
    const HostResult<RequestTarget> target = requestTarget(context, arguments);
    if (const auto* status = std::get_if<HostStatus>(&target)) {
        return *status;
    }
    const HostResult<ProviderReply> reply =
        askedProvider(context, providerRequest(ProviderCall::snapshot, std::get<RequestTarget>(target)));
    if (const auto* status = std::get_if<HostStatus>(&reply)) {
        return *status;
    }
    // Only the first entry is printed, from the JSON text the reply already holds.
    return context.print(std::get<ProviderReply>(reply).entries.front().json);
}

}  // namespace widgetkit
