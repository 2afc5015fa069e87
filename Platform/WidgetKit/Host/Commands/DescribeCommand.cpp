// The host's `describe` command: the widget's declaration, as the widget gallery shows it.
#include <optional>
#include <string>

#include "WidgetKit/Host/Commands/CommandOptions.h"
#include "WidgetKit/Host/Commands/Commands.h"
#include "WidgetKit/Host/Commands/EntrySelection.h"
#include "WidgetKit/Host/Commands/ExtensionRequests.h"
#include "WidgetKit/Host/Commands/HostJSON.h"

namespace widgetkit {

CommandSyntax describeSyntax() {
    return {"describe",
            "Print the widget's kind, display name, description and families as JSON.",
            {kindOption("the widget of the bundle to ask (default: the first)")}};
}

HostStatus describeWidget(const CommandContext& context, const ParsedArguments& arguments) {
    const HostedWidget* selected = selectedWidget(context.bundle(), arguments);
    if (selected == nullptr) {
        return noWidgetError(context, arguments);
    }
    // How the extension runs confined ("landlock-abi-N+seccomp", or what is in force), as the last
    // member: asked of an extension started as every request's is.
    const HostResult<DescribeReply> reply = asked(context, DescribeRequest{});
    if (const auto* status = std::get_if<HostStatus>(&reply)) {
        return *status;
    }
    const std::optional<std::string> json =
        jsonDescription(*selected, std::get<DescribeReply>(reply).sandbox);
    if (!json) {
        return context.runtimeError("the widget's description cannot be written as JSON");
    }
    return context.print(*json);
}

}  // namespace widgetkit
