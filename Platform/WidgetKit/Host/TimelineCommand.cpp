// The host's `timeline` command: the entries the widget shows over time, and when to ask again.
#include <optional>
#include <string>

#include "WidgetKit/Host/CommandOptions.h"
#include "WidgetKit/Host/Commands.h"
#include "WidgetKit/Host/EntrySelection.h"
#include "WidgetKit/Host/HostJSON.h"

namespace widgetkit {

CommandSyntax timelineSyntax() {
    return {"timeline", "Ask the provider for a timeline and print it as JSON.", requestOptions()};
}

HostStatus printTimeline(const CommandContext& context, const ParsedArguments& arguments) {
    const HostResult<RequestTarget> target = requestTarget(context, arguments);
    if (const auto* status = std::get_if<HostStatus>(&target)) {
        return *status;
    }
    const RequestTarget& request = std::get<RequestTarget>(target);
    const std::optional<HostedTimeline> timeline = request.widget->timeline(request.context);
    if (!timeline) {
        return context.runtimeError("the provider gave no timeline");
    }
    const std::optional<std::string> json = jsonTimeline(*timeline);
    if (!json) {
        return context.runtimeError("the timeline cannot be written as JSON");
    }
    return context.print(*json);
}

}  // namespace widgetkit
