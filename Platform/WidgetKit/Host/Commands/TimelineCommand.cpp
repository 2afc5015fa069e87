// The host's `timeline` command: the entries the widget shows over time, and when to ask again.
#include <optional>
#include <string>

#include "WidgetKit/Host/Commands/CommandOptions.h"
#include "WidgetKit/Host/Commands/Commands.h"
#include "WidgetKit/Host/Commands/EntrySelection.h"
#include "WidgetKit/Host/Commands/ExtensionRequests.h"
#include "WidgetKit/Host/Commands/HostJSON.h"

namespace widgetkit {

CommandSyntax timelineSyntax() {
    return {"timeline", "Ask the provider for a timeline and print it as JSON.", requestOptions()};
}

// Works in the order target, reply, policy, JSON, and the first step that fails decides the
// status; nothing is printed until the whole text exists.
HostStatus printTimeline(const CommandContext& context, const ParsedArguments& arguments) {
    const HostResult<RequestTarget> target = requestTarget(context, arguments);
    if (const auto* status = std::get_if<HostStatus>(&target)) {
        return *status;
    }
    const HostResult<ProviderReply> reply = askedProvider(
        context, providerRequest(ProviderCall::timeline, std::get<RequestTarget>(target)), std::nullopt);
    if (const auto* status = std::get_if<HostStatus>(&reply)) {
        return *status;
    }
    // Refers into `reply` rather than copying the entries, so it is good only while `reply` lives.
    const ProviderReply& answer = std::get<ProviderReply>(reply);
    // The policy is optional in a ProviderReply, which a snapshot also uses, so a timeline has to
    // check for it before it is dereferenced below.
    if (!answer.policy) {
        return context.runtimeError("the extension broke the protocol: a timeline without a policy");
    }
    const std::optional<std::string> json = jsonTimeline(answer.entries, *answer.policy);
    if (!json) {
        return context.runtimeError("the timeline cannot be written as JSON");
    }
    return context.print(*json);
}

}  // namespace widgetkit
