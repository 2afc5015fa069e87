// The host's `snapshot` command: the entry the widget shows now, or in the widget gallery.
#include "WidgetKit/Host/CommandOptions.h"
#include "WidgetKit/Host/CommandOutputs.h"
#include "WidgetKit/Host/Commands.h"
#include "WidgetKit/Host/EntrySelection.h"
#include "WidgetKit/Host/ExtensionRequests.h"

namespace widgetkit {

CommandSyntax snapshotSyntax() {
    return {"snapshot", "Ask the provider for a snapshot entry and print it as JSON.", requestOptions()};
}

HostStatus printSnapshot(const CommandContext& context, const ParsedArguments& arguments) {
    const HostResult<RequestTarget> target = requestTarget(context, arguments);
    if (const auto* status = std::get_if<HostStatus>(&target)) {
        return *status;
    }
    const HostResult<ExtensionReply> reply =
        asked(context, providerRequest(ExtensionRequest::Kind::snapshot, std::get<RequestTarget>(target)));
    if (const auto* status = std::get_if<HostStatus>(&reply)) {
        return *status;
    }
    return context.print(std::get<ExtensionReply>(reply).entries.front().json);
}

}  // namespace widgetkit
