// The host's `check [FILE]`: which record file the widget reads, whether it can be read, and the
// record in it or the first fault that keeps it from being one.
//
// The widget's own file is read by the extension, confined as for every timeline pass and with the
// widget's own rules for the file (its size limit, nothing but a regular file, the same decoder), so
// that the answer is the widget's: a file the entitlements keep out of reach shows up here as it does
// on the desktop. A FILE the user names is read by the host, as `render --snapshot FILE` is, and
// handed over whole.
//
// With --accessibility it also prints what a screen reader meets in the widget showing that file, at
// each desktop size: the extension renders the record it checked (the empty state for a file that
// holds none, as the desktop shows) to no picture, and sends the tree with the rendering.
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <simdjson.h>

#include "Foundation/TerminalText.h"
#include "UI/Accessibility.h"
#include "WidgetKit/Host/Commands/CommandOptions.h"
#include "WidgetKit/Host/Commands/Commands.h"
#include "WidgetKit/Host/Commands/EntrySelection.h"
#include "WidgetKit/Host/Commands/ExtensionRequests.h"
#include "WidgetKit/Host/Commands/HostInputs.h"

namespace widgetkit {

namespace {

bool printable(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    }
    return true;
}

// One member of the record as a line: a string as it reads when it holds nothing that could rewrite
// the terminal, every other value (and such a string) in its JSON form.
std::string fieldLine(std::string_view key, simdjson::dom::element value) {
    std::string_view text;
    const bool plain = value.get(text) == simdjson::SUCCESS && printable(text);
    return "    " + std::string(key) + ": " + (plain ? std::string(text) : simdjson::minify(value));
}

// The record's members in its file's order, or absent when it is no JSON object (the reply was
// checked to be one).
std::optional<std::string> fieldLines(const std::string& record) {
    simdjson::dom::parser parser;
    simdjson::dom::object fields;
    if (parser.parse(record).get(fields) != simdjson::SUCCESS) return std::nullopt;
    std::string lines;
    for (const auto field : fields) {
        if (!printable(field.key)) return std::nullopt;
        lines += fieldLine(field.key, field.value) + '\n';
    }
    return lines;
}

// The longest line of the tree printed: far above a real label (1024 bytes at most) and its frame.
constexpr std::size_t kMaximumTreeLine = 4096;

// What a screen reader meets in `widget` showing `entry`, at each desktop size it supports: a
// heading per size, then the tree's text form one element a line, each made safe for a terminal.
HostResult<std::string> readerLines(const CommandContext& context, const HostedWidget& widget,
                                    const EntrySource& entry) {
    const std::unique_ptr<ExtensionSession> session = context.startExtension();
    const std::vector<WidgetFamily> supported = widget.supportedFamilies();
    std::string text;
    for (const WidgetFamily family : {WidgetFamily::systemSmall, WidgetFamily::systemMedium}) {
        if (std::find(supported.begin(), supported.end(), family) == supported.end()) continue;
        const RenderRequest request{widget.kind(), family, entry,
                                    DrawingRequest{PictureFormat::none, 1, {}, false}};
        HostResult<RenderReply> reply = asked(context, *session, request);
        if (const auto* status = std::get_if<HostStatus>(&reply)) return *status;
        const std::optional<ReplyAccessibilityElement>& tree = std::get<RenderReply>(reply).accessibility;
        if (!tree) {
            return context.runtimeError("the extension broke the protocol: nothing for a screen reader");
        }
        text += "accessibility (" + shortName(family) + "):\n";
        for (const std::string& line : ui::accessibilityLines(viewAccessibility(*tree))) {
            text += "    " + foundation::terminalSafeText(line, kMaximumTreeLine) + '\n';
        }
    }
    return text;
}

// What the widget shows for the checked file: the record it holds, else the empty state.
EntrySource shownEntry(const std::string& file, const RecordCheck& check) {
    if (check.record) return GivenRecord{*check.record, file};
    return EmptyEntry{};
}

// The report on standard output, then `more`; exit 0 only when the file holds a record.
HostStatus report(const CommandContext& context, const std::string& file, const RecordCheck& check,
                  const std::function<HostResult<std::string>()>& more) {
    std::string text = "file: " + (file == kStandardStream ? std::string("standard input") : file) + '\n';
    const auto printed = [&](HostStatus status) {
        if (more) {
            HostResult<std::string> added = more();
            if (const auto* failed = std::get_if<HostStatus>(&added)) return *failed;
            text += std::get<std::string>(added);
        }
        const HostStatus done = context.print(text);
        return done == HostStatus::success ? status : done;
    };
    if (check.readFailure) {
        text += "readable: no (" + *check.readFailure + ")\n";
        return printed(HostStatus::runtimeError);
    }
    text += "readable: yes\n";
    if (check.fault) {
        text += "fault: " + *check.fault + '\n';
        return printed(HostStatus::runtimeError);
    }
    const std::optional<std::string> fields = check.record ? fieldLines(*check.record) : std::nullopt;
    if (!fields) return context.runtimeError("the extension broke the protocol: the record is not an object");
    text += "snapshot:\n" + *fields;
    return printed(HostStatus::success);
}

}  // namespace

CommandSyntax checkSyntax() {
    return {"check",
            "Say which snapshot file the widget reads (or FILE), whether it can be read, and the snapshot "
            "it holds or the first fault in it; exit 0 only when it holds one.",
            {{"accessibility",
              {},
              {},
              "also print what a screen reader meets in the widget showing it, at the small and medium "
              "sizes"},
             kindOption("the widget of the bundle whose file to check (default: the first)")},
            {{"FILE", "check this file instead of the widget's own (- for standard input)"}}};
}

HostStatus checkRecordFile(const CommandContext& context, const ParsedArguments& arguments) {
    const HostedWidget* widget = selectedWidget(context.bundle(), arguments);
    if (widget == nullptr) {
        return noWidgetError(context, arguments);
    }
    const bool accessibility = arguments.flag("accessibility");
    // What a reader meets in the widget showing the file, asked only once the check has answered.
    const auto readOut = [&](const std::string& file, const RecordCheck& check) {
        return accessibility ? std::function<HostResult<std::string>()>([&context, widget, file, check] {
            return readerLines(context, *widget, shownEntry(file, check));
        })
                             : std::function<HostResult<std::string>()>();
    };
    CheckRequest request{widget->kind(), StoredRecordFile{}};
    if (!arguments.operands.empty()) {
        const std::string& file = arguments.operands.front();
        if (file.empty()) {
            return context.usageError("check needs a file name, or - for standard input");
        }
        HostInputFile input = context.inputFile(file);
        if (!input.contents) {
            const RecordCheck unread{file, input.error.message(), {}, {}};
            return report(context, file, unread, readOut(file, unread));
        }
        request.record = GivenRecord{std::move(*input.contents), file};
    }
    const HostResult<CheckReply> reply = asked(context, request);
    if (const auto* status = std::get_if<HostStatus>(&reply)) {
        return *status;
    }
    const RecordCheck& answered = std::get<CheckReply>(reply).check;
    // The name the user gave is shown as given; only the widget's own file is named by the extension.
    const std::string& file = arguments.operands.empty() ? answered.file : arguments.operands.front();
    return report(context, file, answered, readOut(file, answered));
}

}  // namespace widgetkit
