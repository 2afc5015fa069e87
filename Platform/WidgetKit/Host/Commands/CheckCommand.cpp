// The host's `check [FILE]`: which record file the widget reads, whether it can be read, and the
// record in it or the first fault that keeps it from being one.
//
// The widget's own file is read by the extension, confined as for every timeline pass and with the
// widget's own rules for the file (its size limit, nothing but a regular file, the same decoder), so
// that the answer is the widget's: a file the entitlements keep out of reach shows up here as it does
// on the desktop. A FILE the user names is read by the host, as `render --snapshot FILE` is, and
// handed over whole.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <simdjson.h>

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

// The report on standard output; exit 0 only when the file holds a record.
HostStatus report(const CommandContext& context, const std::string& file, const RecordCheck& check) {
    std::string text = "file: " + (file == kStandardStream ? std::string("standard input") : file) + '\n';
    if (check.readFailure) {
        text += "readable: no (" + *check.readFailure + ")\n";
        const HostStatus printed = context.print(text);
        return printed == HostStatus::success ? HostStatus::runtimeError : printed;
    }
    text += "readable: yes\n";
    if (check.fault) {
        text += "fault: " + *check.fault + '\n';
        const HostStatus printed = context.print(text);
        return printed == HostStatus::success ? HostStatus::runtimeError : printed;
    }
    const std::optional<std::string> fields = check.record ? fieldLines(*check.record) : std::nullopt;
    if (!fields) return context.runtimeError("the extension broke the protocol: the record is not an object");
    return context.print(text + "snapshot:\n" + *fields);
}

}  // namespace

CommandSyntax checkSyntax() {
    return {"check",
            "Say which snapshot file the widget reads (or FILE), whether it can be read, and the snapshot "
            "it holds or the first fault in it; exit 0 only when it holds one.",
            {kindOption("the widget of the bundle whose file to check (default: the first)")},
            {{"FILE", "check this file instead of the widget's own (- for standard input)"}}};
}

HostStatus checkRecordFile(const CommandContext& context, const ParsedArguments& arguments) {
    const HostedWidget* widget = selectedWidget(context.bundle(), arguments);
    if (widget == nullptr) {
        return noWidgetError(context, arguments);
    }
    CheckRequest request{widget->kind(), StoredRecordFile{}};
    if (!arguments.operands.empty()) {
        const std::string& file = arguments.operands.front();
        if (file.empty()) {
            return context.usageError("check needs a file name, or - for standard input");
        }
        HostInputFile input = context.inputFile(file);
        if (!input.contents) {
            return report(context, file, RecordCheck{file, input.error.message(), {}, {}});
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
    return report(context, file, answered);
}

}  // namespace widgetkit
