/*
 * Turns parsed arguments into a drawing choice and an entry choice, and an entry choice into an
 * entry, a rendering and the bytes of a picture. entryChoice settles what can be refused from the
 * arguments and the widget alone; chosenEntry then reads the file or asks the provider, and
 * renderedEntry lays the view out in a container. Each step returns either its value or a
 * HostStatus, and the step that fails reports the message, so callers pass a status on without
 * reporting again.
 */
#include "WidgetKit/HostRenderOptions.h"

#include <cctype>
#include <string_view>

#include "Foundation/FileIO.h"
#include "UI/Renderer.h"

namespace widgetkit {

// An empty list of choices leaves the value free, and an option without a value name is a flag.
// The defaults in the descriptions are only text: entryChoice supplies "timeline" itself, so the
// two change together.
std::vector<OptionSyntax> entryOptions() {
    return {
        {"family", "FAMILY", {"small", "medium"}, "the size to draw (default small)"},
        {"request",
         "REQUEST",
         {"placeholder", "snapshot", "timeline"},
         "ask the provider for this entry (default timeline)"},
        {"preview", {}, {}, "ask as the widget gallery does"},
        {"snapshot",
         "FILE",
         {},
         "show the snapshot in FILE (widget.json form) instead of asking the provider"},
        {"empty", {}, {}, "show an entry without a snapshot instead of asking the provider"},
        {"kind", "KIND", {}, "the widget of the bundle to draw (default: the first)"},
    };
}

// As with the entry options, the defaults are applied elsewhere, in drawingChoice.
std::vector<OptionSyntax> drawingOptions() {
    return {
        {"scale", "SCALE", {"1", "2", "3"}, "device pixels per point of a PNG (default 2)"},
        {"appearance", "APPEARANCE", {"light", "dark"}, "the desktop's appearance (default dark)"},
        {"rendering-mode",
         "MODE",
         {"full-color", "accented"},
         "how the desktop draws widgets (default full-color)"},
    };
}

DrawingChoice drawingChoice(const ParsedArguments& arguments) {
    // The parser has already refused anything but the listed choices.
    DrawingChoice choice;
    const std::string scale = arguments.value("scale").value_or("2");
    // An absent option has become "2" by now, so "1" and "3" are picked out and the rest is 2.
    choice.scale = scale == "1" ? 1 : scale == "3" ? 3 : 2;
    // An absent option compares unequal to the text, so leaving it out gives the dark scheme here
    // and full colour below.
    choice.appearance.colorScheme =
        arguments.value("appearance") == "light" ? ui::ColorScheme::light : ui::ColorScheme::dark;
    choice.appearance.renderingMode = arguments.value("rendering-mode") == "accented"
                                          ? ui::RenderingMode::accented
                                          : ui::RenderingMode::fullColor;
    return choice;
}

// The checks run from the widget to its family to the options that exclude each other, and the
// first failure is the one reported. A snapshot file is only named here; chosenEntry opens it.
HostResult<EntryChoice> entryChoice(const Host& host, const ParsedArguments& arguments, HostOutput& output) {
    EntryChoice choice;
    choice.widget = host.widget(arguments);
    if (choice.widget == nullptr) {
        return host.noWidgetError(arguments, output);
    }
    const std::optional<TimelineProviderContext> context = host.requestContext(arguments, *choice.widget);
    if (!context) {
        return host.unsupportedFamilyError(arguments, *choice.widget, output);
    }
    choice.context = *context;

    const std::optional<std::string> snapshotFile = arguments.value("snapshot");
    const bool empty = arguments.flag("empty");
    const std::optional<std::string> request = arguments.value("request");
    // Each source given counts as 1: --snapshot with --empty makes 2 and is refused, while none
    // makes 0 and falls through to a timeline request.
    if (static_cast<int>(snapshotFile.has_value()) + static_cast<int>(empty) +
            static_cast<int>(request.has_value()) >
        1) {
        return host.usageError(output, "give at most one of --request, --snapshot and --empty");
    }
    if ((snapshotFile || empty) && arguments.flag("preview")) {
        return host.usageError(output,
                               "--preview goes with a provider request, not with --snapshot or --empty");
    }
    if (snapshotFile || empty) {
        // Only a widget whose entries carry a record can be shown without its provider.
        if (!choice.widget->emptyEntry()) {
            return host.usageError(output, "widget '" + choice.widget->kind() +
                                               "' has no snapshot entries to show without its provider");
        }
        if (snapshotFile && snapshotFile->empty()) {
            return host.usageError(output, "--snapshot needs a file name");
        }
    }
    if (snapshotFile) {
        choice.source = EntryChoice::Source::snapshotFile;
        choice.snapshotFile = *snapshotFile;
    } else if (empty) {
        choice.source = EntryChoice::Source::empty;
    } else {
        choice.source = EntryChoice::Source::request;
        choice.request = request.value_or("timeline");
    }
    return choice;
}

// One pass finds both candidates, so the entries need not be sorted. With entries at 10:00, 12:00
// and 11:00, a `now` of 11:30 gives the 11:00 entry, and a `now` of 9:00 finds none begun and
// gives the earliest, 10:00.
std::optional<HostedEntry> currentEntry(const HostedTimeline& timeline, const foundation::Date& now) {
    const HostedEntry* current = nullptr;
    const HostedEntry* earliest = nullptr;
    for (const HostedEntry& entry : timeline.entries) {
        if (earliest == nullptr || entry.date() < earliest->date()) {
            earliest = &entry;
        }
        // Of entries with the same date the last in the list wins, because of the >=.
        if (entry.date() <= now && (current == nullptr || entry.date() >= current->date())) {
            current = &entry;
        }
    }
    if (current == nullptr) {
        current = earliest;
    }
    if (current == nullptr) {
        return std::nullopt;
    }
    // A copy, so the result stays valid after the timeline is gone.
    return *current;
}

// Needs a choice whose widget is set, as entryChoice leaves it on success. The file and empty
// sources return from inside the switch; only a provider request goes on below it.
HostResult<HostedEntry> chosenEntry(const Host& host, const EntryChoice& choice, HostOutput& output) {
    const HostedWidget& widget = *choice.widget;
    switch (choice.source) {
        case EntryChoice::Source::empty: {
            if (std::optional<HostedEntry> entry = widget.emptyEntry()) {
                return *entry;
            }
            return host.runtimeError(output, "the widget cannot make an entry without a snapshot");
        }
        case EntryChoice::Source::snapshotFile: {
            const HostInputFile input = host.inputFile(choice.snapshotFile);
            // A file that cannot be read and a file that is read but does not decode give
            // different messages, the first with the system's reason and the second with the
            // decoder's.
            if (!input.contents) {
                return host.runtimeError(output, "cannot read the snapshot file '" + choice.snapshotFile +
                                                     "': " + input.error.message());
            }
            foundation::DecodingFailure failure;
            if (std::optional<HostedEntry> entry = widget.recordEntry(*input.contents, failure)) {
                return *entry;
            }
            return host.runtimeError(
                output, "'" + choice.snapshotFile + "' is not a widget snapshot: " + failure.description());
        }
        case EntryChoice::Source::request:
            break;
    }
    // These two requests yield a single entry. Other text is taken as a timeline request, from
    // which the entry current at this moment is picked.
    if (choice.request == "placeholder" || choice.request == "snapshot") {
        std::optional<HostedEntry> entry = choice.request == "placeholder"
                                               ? widget.placeholder(choice.context)
                                               : widget.snapshot(choice.context);
        if (!entry) {
            return host.runtimeError(output, "the provider gave no entry");
        }
        return *entry;
    }
    const std::optional<HostedTimeline> timeline = widget.timeline(choice.context);
    if (!timeline) {
        return host.runtimeError(output, "the provider gave no timeline");
    }
    // An empty timeline is an answer without an entry, so it gets its own message, apart from a
    // provider that gave no timeline.
    std::optional<HostedEntry> entry = currentEntry(*timeline, foundation::Date::now());
    if (!entry) {
        return host.runtimeError(output, "the provider gave an empty timeline");
    }
    return *entry;
}

HostResult<WidgetRendering> renderedEntry(const Host& host, const HostedWidget& widget,
                                          const HostedEntry& entry, const WidgetContainer& container,
                                          HostOutput& output) {
    const std::optional<ui::AnyView> view = widget.view(entry);
    if (!view) {
        return host.runtimeError(output, "widget '" + widget.kind() + "' makes no view of its entry");
    }
    return container.render(*view);
}

HostResult<WidgetRendering> renderedChoice(const Host& host, const EntryChoice& choice,
                                           const WidgetContainer& container, HostOutput& output) {
    const HostResult<HostedEntry> entry = chosenEntry(host, choice, output);
    // chosenEntry has already reported the failure, so the status passes through as it is.
    if (const auto* status = std::get_if<HostStatus>(&entry)) {
        return *status;
    }
    return renderedEntry(host, *choice.widget, std::get<HostedEntry>(entry), container, output);
}

// The picture is gathered in memory chunk by chunk. When the writer fails, what was gathered is
// dropped, so the caller gets a whole picture or none.
std::optional<std::string> encodedPicture(const ui::DisplayList& list, const ui::RenderOptions& options,
                                          ui::OutputFormat format) {
    std::string bytes;
    const bool encoded =
        ui::writeRendering(list, options, format, [&bytes](std::span<const unsigned char> chunk) {
            bytes.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
            return true;
        });
    if (!encoded) {
        return std::nullopt;
    }
    return bytes;
}

// "systemSmall" loses "system" and has its first letter lowered, giving "small". At most one
// prefix is removed, and a name that is nothing but a prefix stays whole, so there is a first
// letter to lower.
std::string shortName(WidgetFamily family) {
    std::string text(name(family));
    for (const std::string_view prefix : {"system", "accessory"}) {
        if (text.starts_with(prefix) && text.size() > prefix.size()) {
            text.erase(0, prefix.size());
            // tolower is undefined for negative values, which a plain char may hold, hence the
            // cast to unsigned char.
            text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
            break;
        }
    }
    return text;
}

}  // namespace widgetkit
