/*
 * Works out from the parsed options which widget is asked, for which family and where its entry
 * comes from. entryChoice builds on requestTarget, which builds on selectedWidget, and the first
 * refusal ends the chain. A refusal is reported where it is found and travels up as a bare
 * HostStatus, so callers return it without printing again. The results hold pointers to widgets in
 * the context's bundle and must not outlive it.
 */
#include "WidgetKit/Host/Commands/EntrySelection.h"

#include <algorithm>
#include <vector>

namespace widgetkit {

namespace {

// The context of a request for the widget; absent for a family it does not support.
std::optional<TimelineProviderContext> requestContext(const ParsedArguments& arguments,
                                                      const HostedWidget& widget) {
    // An absent --family counts as small; requestTarget repeats that default for its message.
    const WidgetFamily family = arguments.value("family").value_or("small") == "medium"
                                    ? WidgetFamily::systemMedium
                                    : WidgetFamily::systemSmall;
    const std::vector<WidgetFamily> supported = widget.supportedFamilies();
    if (std::find(supported.begin(), supported.end(), family) == supported.end()) {
        return std::nullopt;
    }
    // A family without a known display size gets a default-constructed size instead of a refusal.
    return TimelineProviderContext{arguments.flag("preview"), family,
                                   displaySize(family).value_or(ui::Size{})};
}

// Where the entry comes from, once the widget and the context are known: at most one of --request,
// --snapshot and --empty; the last two only for a widget whose entries carry a record. The status to
// end with when the options do not go together.
std::optional<HostStatus> chooseSource(const CommandContext& context, const ParsedArguments& arguments,
                                       EntryChoice& choice) {
    const std::optional<std::string> snapshotFile = arguments.value("snapshot");
    const bool empty = arguments.flag("empty");
    const std::optional<std::string> request = arguments.value("request");
    // Counts the sources given: `--snapshot a.json --empty` makes 2 and is refused, while 0 is
    // fine and means the provider's timeline. An empty file name still counts as given.
    if (static_cast<int>(snapshotFile.has_value()) + static_cast<int>(empty) +
            static_cast<int>(request.has_value()) >
        1) {
        return context.usageError("give at most one of --request, --snapshot and --empty");
    }
    // --preview only changes how the provider is asked, so it has no meaning for an entry made
    // without it.
    if ((snapshotFile || empty) && arguments.flag("preview")) {
        return context.usageError("--preview goes with a provider request, not with --snapshot or --empty");
    }
    if (snapshotFile || empty) {
        // Only a widget whose entries carry a record can be shown without its provider.
        if (!choice.widget->emptyEntry()) {
            return context.usageError("widget '" + choice.widget->kind() +
                                      "' has no snapshot entries to show without its provider");
        }
        // Separate from the count above, because an option given with an empty value is present
        // all the same.
        if (snapshotFile && snapshotFile->empty()) {
            return context.usageError("--snapshot needs a file name");
        }
    }
    // The source is set only after every check has passed. The snapshot file is not opened here:
    // only its name is recorded, and the record is left empty.
    if (snapshotFile) {
        choice.source = GivenRecord{{}, *snapshotFile};
    } else if (empty) {
        choice.source = EmptyEntry{};
    } else {
        // The parser has already refused anything but the listed choices.
        const std::string call = request.value_or("timeline");
        // The last branch takes "timeline", given or by default.
        choice.source = ProviderEntry{call == "placeholder" ? ProviderCall::placeholder
                                      : call == "snapshot"  ? ProviderCall::snapshot
                                                            : ProviderCall::timeline,
                                      arguments.flag("preview")};
    }
    return std::nullopt;
}

}  // namespace

// Without --kind the bundle's first widget is taken; with it, the first whose kind matches
// exactly. The pointer leads into bundle.widgets and is null when nothing fits.
const HostedWidget* selectedWidget(const WidgetBundleContent& bundle, const ParsedArguments& arguments) {
    const std::optional<std::string> kind = arguments.value("kind");
    if (!kind) {
        return bundle.widgets.empty() ? nullptr : &bundle.widgets.front();
    }
    const auto found = std::find_if(bundle.widgets.begin(), bundle.widgets.end(),
                                    [&](const HostedWidget& widget) { return widget.kind() == *kind; });
    return found == bundle.widgets.end() ? nullptr : &*found;
}

// To be called only after selectedWidget returned null, as it doesn't look again. A kind that was
// asked for makes it the user's mistake; without one the bundle itself is empty, which is a
// runtime error.
HostStatus noWidgetError(const CommandContext& context, const ParsedArguments& arguments) {
    if (const auto kind = arguments.value("kind")) {
        return context.usageError("the bundle has no widget of kind '" + *kind + "'");
    }
    return context.runtimeError("the bundle declares no widget");
}

HostResult<RequestTarget> requestTarget(const CommandContext& context, const ParsedArguments& arguments) {
    const HostedWidget* widget = selectedWidget(context.bundle(), arguments);
    if (widget == nullptr) {
        return noWidgetError(context, arguments);
    }
    const std::optional<TimelineProviderContext> requestFor = requestContext(arguments, *widget);
    if (!requestFor) {
        // The default is repeated so that the message names a family even when the user gave none,
        // for instance a medium-only widget asked without --family.
        return context.usageError("widget '" + widget->kind() + "' does not support the family '" +
                                  arguments.value("family").value_or("small") + "'");
    }
    return RequestTarget{widget, *requestFor};
}

HostResult<EntryChoice> entryChoice(const CommandContext& context, const ParsedArguments& arguments) {
    // The widget and family are settled first, so an unknown kind is reported before options that
    // do not go together.
    const HostResult<RequestTarget> target = requestTarget(context, arguments);
    if (const auto* status = std::get_if<HostStatus>(&target)) {
        return *status;
    }
    EntryChoice choice;
    // The widget has to be in place before chooseSource runs, which dereferences it to learn
    // whether its entries carry a record.
    choice.widget = std::get<RequestTarget>(target).widget;
    choice.context = std::get<RequestTarget>(target).context;
    if (const std::optional<HostStatus> refused = chooseSource(context, arguments, choice)) {
        return *refused;
    }
    return choice;
}

}  // namespace widgetkit
