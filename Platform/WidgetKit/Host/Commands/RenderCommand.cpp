// The host's `render` command: one entry at one size, to a PNG, SVG or PDF file and, when asked, the
// laid-out tree beside it.
#include <filesystem>
#include <optional>
#include <string>

#include "Foundation/Unreachable.h"
#include "UI/RenderFormat.h"
#include "WidgetKit/Host/Commands/CommandOptions.h"
#include "WidgetKit/Host/Commands/CommandOutputs.h"
#include "WidgetKit/Host/Commands/Commands.h"
#include "WidgetKit/Host/Commands/EntrySelection.h"
#include "WidgetKit/Host/Commands/ExtensionRequests.h"
#include "WidgetKit/Host/Commands/HostInputs.h"

namespace widgetkit {

namespace {

PictureFormat pictureFormat(ui::OutputFormat format) {
    switch (format) {
        case ui::OutputFormat::png:
            return PictureFormat::png;
        case ui::OutputFormat::svg:
            return PictureFormat::svg;
        case ui::OutputFormat::pdf:
            return PictureFormat::pdf;
    }
    foundation::unreachable("an output format without a picture format");
}

// Everything `render` needs, checked before anything is read, drawn or written.
struct RenderPlan {
    PictureFiles files;
    EntryChoice choice;
    DrawingChoice drawing;
};

// Two names for one file: the same path once made absolute and normal, or one existing file.
bool sameFile(const std::string& first, const std::string& second) {
    std::error_code error;
    const std::filesystem::path a = std::filesystem::absolute(first, error).lexically_normal();
    const std::filesystem::path b = std::filesystem::absolute(second, error).lexically_normal();
    return a == b || std::filesystem::equivalent(first, second, error);
}

std::optional<ui::OutputFormat> namedFormat(const std::optional<std::string>& name) {
    if (name == "png") return ui::OutputFormat::png;
    if (name == "svg") return ui::OutputFormat::svg;
    if (name == "pdf") return ui::OutputFormat::pdf;
    return std::nullopt;
}

// The picture's format: --format when given, else the extension of FILE; PNG for standard output,
// the format a picture piped on is most often wanted in. A --format the file's extension
// contradicts is refused rather than written under a misleading name.
HostResult<ui::OutputFormat> pictureFormat(const CommandContext& context, const std::string& out,
                                           const std::optional<std::string>& formatName) {
    const std::optional<ui::OutputFormat> asked = namedFormat(formatName);
    const std::optional<ui::OutputFormat> named =
        out == kStandardStream ? std::nullopt : ui::outputFormatForPath(out);
    if (asked && named && *asked != *named) {
        return context.usageError("--format " + *formatName + " does not go with the file name '" + out +
                                  "'");
    }
    if (asked) return *asked;
    if (named) return *named;
    if (out == kStandardStream) return ui::OutputFormat::png;
    return context.usageError("cannot tell the format of '" + out + "': name a .png, .svg or .pdf file");
}

// --out FILE (or - for standard output) in a format the extension names or --format gives, and
// --layout FILE (or -) never the same file or both standard output.
HostResult<PictureFiles> pictureFiles(const CommandContext& context, const ParsedArguments& arguments) {
    const std::optional<std::string> out = arguments.value("out");
    if (!out || out->empty()) {
        return context.usageError("render needs --out FILE (.png, .svg or .pdf)");
    }
    const HostResult<ui::OutputFormat> format = pictureFormat(context, *out, arguments.value("format"));
    if (const auto* status = std::get_if<HostStatus>(&format)) {
        return *status;
    }
    const std::optional<std::string> layoutFile = arguments.value("layout");
    if (layoutFile && layoutFile->empty()) {
        return context.usageError("--layout needs a file name, or - for standard output");
    }
    if (layoutFile && *layoutFile == kStandardStream && *out == kStandardStream) {
        return context.usageError("--out and --layout cannot both write to standard output");
    }
    if (layoutFile && *layoutFile != kStandardStream && *out != kStandardStream &&
        sameFile(*out, *layoutFile)) {
        return context.usageError("--out and --layout name the same file '" + *out + "'");
    }
    return PictureFiles{*out, std::get<ui::OutputFormat>(format), layoutFile};
}

HostResult<RenderPlan> renderPlan(const CommandContext& context, const ParsedArguments& arguments) {
    const HostResult<PictureFiles> files = pictureFiles(context, arguments);
    if (const auto* status = std::get_if<HostStatus>(&files)) {
        return *status;
    }
    const HostResult<EntryChoice> choice = entryChoice(context, arguments);
    if (const auto* status = std::get_if<HostStatus>(&choice)) {
        return *status;
    }
    const EntryChoice& chosen = std::get<EntryChoice>(choice);
    const DrawingChoice drawing = drawingChoice(arguments);
    if (!displaySize(chosen.context.family)) {
        return context.usageError("the family has no place on the desktop");
    }
    return RenderPlan{std::get<PictureFiles>(files), chosen, drawing};
}

}  // namespace

CommandSyntax renderSyntax() {
    const OptionSyntax out{"out",
                           "FILE",
                           {},
                           "where to write the picture: a .png, .svg or .pdf file, or - for standard output",
                           true};
    const OptionSyntax format{"format",
                              "FORMAT",
                              {"png", "svg", "pdf"},
                              "the picture's format (default: FILE's extension; png for standard output)"};
    const OptionSyntax layout{
        "layout", "FILE", {}, "also write the laid-out tree as JSON (- for standard output)"};
    return {"render", "Render one entry at one size to a PNG, SVG or PDF file.",
            concatenated(concatenated({out, format, layout}, entryOptions()), drawingOptions())};
}

HostStatus checkRenderUsage(const CommandContext& context, const ParsedArguments& arguments) {
    return usageStatus(renderPlan(context, arguments));
}

HostStatus renderPicture(const CommandContext& context, const ParsedArguments& arguments) {
    // 1. Every usage error before any work.
    const HostResult<RenderPlan> planned = renderPlan(context, arguments);
    if (const auto* status = std::get_if<HostStatus>(&planned)) {
        return *status;
    }
    const RenderPlan& plan = std::get<RenderPlan>(planned);

    // 2. The entry, laid out and drawn by the extension, the picture and the layout whole.
    const HostResult<RenderRequest> request = renderRequest(
        context, plan.choice,
        DrawingRequest{pictureFormat(plan.files.format), plan.drawing.scale,
                       widgetAppearance(plan.drawing.appearance), plan.files.layout.has_value()});
    if (const auto* status = std::get_if<HostStatus>(&request)) {
        return *status;
    }
    const HostResult<RenderReply> reply = asked(context, std::get<RenderRequest>(request));
    if (const auto* status = std::get_if<HostStatus>(&reply)) {
        return *status;
    }
    const RenderReply& drawn = std::get<RenderReply>(reply);

    // 3. The files written all or none: a failure leaves each of them as it was.
    return writePictureFiles(context, plan.files, drawn.picture, drawn.layout);
}

}  // namespace widgetkit
