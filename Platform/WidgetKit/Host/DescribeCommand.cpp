// The host's commands that ask the widget: its description, and the provider's three requests.
#include <optional>
#include <string>

#include "WidgetKit/Host.h"
#include "WidgetKit/HostJSON.h"

namespace widgetkit {

namespace {

// The widget and context a request command works on, or the status it ends with.
struct RequestTarget {
    // Null until selectTarget finds a widget; the request commands dereference it only after
    // selectTarget has returned nullopt.
    const HostedWidget* widget = nullptr;
    TimelineProviderContext context;
};

// An absent result means success and a filled `target`; a present one is the status of an error
// already passed to `output`. The widget is chosen first because the context is worked out from
// the arguments and that widget together.
std::optional<HostStatus> selectTarget(const Host& host, const ParsedArguments& arguments, HostOutput& output,
                                       RequestTarget& target) {
    target.widget = host.widget(arguments);
    if (target.widget == nullptr) {
        return host.noWidgetError(arguments, output);
    }
    // No context means the arguments ask for a family this widget does not support.
    const std::optional<TimelineProviderContext> context = host.requestContext(arguments, *target.widget);
    if (!context) {
        return host.unsupportedFamilyError(arguments, *target.widget, output);
    }
    target.context = *context;
    return std::nullopt;
}

// Shared ending of `placeholder` and `snapshot`. A provider that gave nothing and an entry that
// cannot be encoded are told apart, each with its own message.
HostStatus printEntry(const Host& host, HostOutput& output, const std::optional<HostedEntry>& entry) {
    if (!entry) {
        return host.runtimeError(output, "the provider gave no entry");
    }
    const std::optional<std::string> json = entry->json();
    if (!json) {
        return host.runtimeError(output, "the entry cannot be written as JSON");
    }
    return host.print(output, *json);
}

}  // namespace

// Needs only a widget and no request context, so it looks the widget up itself instead of going
// through selectTarget, and an unsupported family cannot fail it here.
HostStatus Host::describe(const ParsedArguments& arguments, HostOutput& output) const {
    const HostedWidget* selected = widget(arguments);
    if (selected == nullptr) {
        return noWidgetError(arguments, output);
    }
    // Kept mutable because one more member is inserted just before the last character, which must
    // be the object's closing brace: {"a":1} becomes {"a":1,"sandbox":"none"}.
    std::optional<std::string> json = jsonDescription(*selected);
    if (!json) {
        return runtimeError(output, "the widget's description cannot be written as JSON");
    }
    // Whether the process runs confined ("landlock-abi-N" or "none"), as the last member.
    json->insert(json->size() - 1, ",\"sandbox\":\"" + sandboxStatus().description() + '"');
    return print(output, *json);
}

HostStatus Host::placeholder(const ParsedArguments& arguments, HostOutput& output) const {
    RequestTarget target;
    // True when there is a status to return, that is, on failure.
    if (const auto failed = selectTarget(*this, arguments, output, target)) {
        return *failed;
    }
    return printEntry(*this, output, target.widget->placeholder(target.context));
}

HostStatus Host::snapshot(const ParsedArguments& arguments, HostOutput& output) const {
    RequestTarget target;
    if (const auto failed = selectTarget(*this, arguments, output, target)) {
        return *failed;
    }
    return printEntry(*this, output, target.widget->snapshot(target.context));
}

HostStatus Host::timeline(const ParsedArguments& arguments, HostOutput& output) const {
    RequestTarget target;
    if (const auto failed = selectTarget(*this, arguments, output, target)) {
        return *failed;
    }
    // Unlike the single entries, a timeline is encoded as a whole by jsonTimeline, so it does not
    // go through printEntry.
    const std::optional<HostedTimeline> timeline = target.widget->timeline(target.context);
    if (!timeline) {
        return runtimeError(output, "the provider gave no timeline");
    }
    const std::optional<std::string> json = jsonTimeline(*timeline);
    if (!json) {
        return runtimeError(output, "the timeline cannot be written as JSON");
    }
    return print(output, *json);
}

}  // namespace widgetkit
