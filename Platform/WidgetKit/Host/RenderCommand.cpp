// The host's `render` command, the rendering commands' table rows and their input files.
#include <filesystem>
#include <optional>
#include <string>

#include "Foundation/AllOrNoneWrite.h"
#include "Foundation/FileIO.h"
#include "UI/RenderFormat.h"
#include "UI/Renderer.h"
#include "WidgetKit/Host.h"
#include "WidgetKit/HostRenderOptions.h"

namespace widgetkit {

namespace {

// Takes `first` by value so that it can be extended and returned; its options stay ahead of those
// of `second`.
std::vector<OptionSyntax> concatenated(std::vector<OptionSyntax> first,
                                       const std::vector<OptionSyntax>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

}  // namespace

// Each row ties a command's name, help and options to two member functions, the one that runs it
// and the one that checks its arguments. The entry options go to `render` and `click`, the drawing
// options to `render` and `run`, so a change to either shared list reaches two commands at once.
std::vector<Host::Command> Host::renderingCommands() {
    const OptionSyntax out{"out", "FILE", {}, "where to write the picture; .png, .svg or .pdf"};
    const OptionSyntax layout{
        "layout", "FILE", {}, "also write the laid-out tree as JSON (- for standard output)"};
    const OptionSyntax at{"at", "X,Y", {}, "the point clicked, in points from the widget's top-left corner"};
    const OptionSyntax outDir{"out-dir", "DIR", {}, "the folder the pictures go to (made when missing)"};
    const OptionSyntax once{"once", {}, {}, "render once and exit instead of waiting for the reload date"};
    const OptionSyntax kind{"kind", "KIND", {}, "the widget of the bundle to host (default: the first)"};
    return {
        {{"render", "Render one entry at one size to a PNG, SVG or PDF file.",
          concatenated(concatenated({out, layout}, entryOptions()), drawingOptions())},
         &Host::render,
         &Host::checkRender},
        {{"click", "Print the URL a click at a point of the widget opens.",
          concatenated({at}, entryOptions())},
         &Host::click,
         &Host::checkClick},
        {{"run",
          "Host the widget: ask for a timeline, render every size to PNG files in a folder, print their "
          "paths, wait until the reload date, repeat; stops on SIGINT or SIGTERM.",
          concatenated({outDir, once, kind}, drawingOptions())},
         &Host::runLoop,
         &Host::checkRun},
    };
}

// Reads the snapshot file ahead of the command and keys it by the path exactly as given, so a
// lookup must use the same spelling. A failed read is stored as well, with its error beside the
// contents, and is not reported here. A missing or empty option leaves the map empty.
HostInputs Host::readInputs(const ParsedArguments& command) {
    HostInputs inputs;
    if (const auto file = command.value("snapshot"); file && !file->empty()) {
        HostInputFile input;
        input.contents = foundation::readWholeFile(std::filesystem::path(*file), input.error);
        inputs.files.emplace(*file, std::move(input));
    }
    return inputs;
}

// A path held in `inputs_` is answered from there without touching the disk. Any other path is
// read now and not kept, so asking twice reads twice. Nothing is reported here: the caller has to
// look at `error` in the result.
HostInputFile Host::inputFile(std::string_view path) const {
    if (const auto found = inputs_.files.find(path); found != inputs_.files.end()) {
        return found->second;
    }
    HostInputFile input;
    input.contents = foundation::readWholeFile(std::filesystem::path(path), input.error);
    return input;
}

namespace {

// Everything `render` needs, checked before anything is read, drawn or written.
struct RenderPlan {
    std::string out;
    ui::OutputFormat format;
    std::optional<std::string> layoutFile;  // "-" for standard output
    EntryChoice choice;
    DrawingChoice drawing;
    WidgetContainer container;
};

// Two names for one file: the same path once made absolute and normal, or one existing file.
bool sameFile(const std::string& first, const std::string& second) {
    std::error_code error;
    const std::filesystem::path a = std::filesystem::absolute(first, error).lexically_normal();
    const std::filesystem::path b = std::filesystem::absolute(second, error).lexically_normal();
    // The first test also works for files not made yet: `a.png` and `x/../a.png` normalise to one
    // path. The second finds two links to one existing file, and gives false instead of throwing
    // when it cannot compare them.
    return a == b || std::filesystem::equivalent(first, second, error);
}

// The checks run in order, and the first to fail hands back its status in place of a plan.
// checkRender and render both go through here, so they accept the same arguments.
HostResult<RenderPlan> renderPlan(const Host& host, const ParsedArguments& arguments, HostOutput& output) {
    const std::optional<std::string> out = arguments.value("out");
    if (!out || out->empty()) {
        return host.usageError(output, "render needs --out FILE (.png, .svg or .pdf)");
    }
    const std::optional<ui::OutputFormat> format = ui::outputFormatForPath(*out);
    if (!format) {
        return host.usageError(output,
                               "cannot tell the format of '" + *out + "': name a .png, .svg or .pdf file");
    }
    const std::optional<std::string> layoutFile = arguments.value("layout");
    if (layoutFile && layoutFile->empty()) {
        return host.usageError(output, "--layout needs a file name, or - for standard output");
    }
    // `-` is exempt because it names standard output; any other match would send the picture and
    // the layout to one file.
    if (layoutFile && *layoutFile != "-" && sameFile(*out, *layoutFile)) {
        return host.usageError(output, "--out and --layout name the same file '" + *out + "'");
    }
    const HostResult<EntryChoice> choice = entryChoice(host, arguments, output);
    if (const auto* status = std::get_if<HostStatus>(&choice)) {
        return *status;
    }
    const EntryChoice& chosen = std::get<EntryChoice>(choice);
    const DrawingChoice drawing = drawingChoice(arguments);
    // The container depends on both the family of the chosen entry and the appearance, so it comes
    // after those two choices.
    const std::optional<WidgetContainer> container =
        WidgetContainer::forFamily(chosen.context.family, drawing.appearance);
    if (!container) {
        return host.usageError(output, "the family has no place on the desktop");
    }
    return RenderPlan{*out, *format, layoutFile, chosen, drawing, *container};
}

}  // namespace

// Builds the plan only for its status and drops it, so nothing is laid out or written.
HostStatus Host::checkRender(const ParsedArguments& arguments, HostOutput& output) const {
    const HostResult<RenderPlan> plan = renderPlan(*this, arguments, output);
    const auto* status = std::get_if<HostStatus>(&plan);
    return status != nullptr ? *status : HostStatus::success;
}

HostStatus Host::render(const ParsedArguments& arguments, HostOutput& output) const {
    // 1. Every usage error before any work.
    const HostResult<RenderPlan> planned = renderPlan(*this, arguments, output);
    if (const auto* status = std::get_if<HostStatus>(&planned)) {
        return *status;
    }
    const RenderPlan& plan = std::get<RenderPlan>(planned);

    // 2. The entry, laid out in the container.
    const HostResult<WidgetRendering> rendering = renderedChoice(*this, plan.choice, plan.container, output);
    if (const auto* status = std::get_if<HostStatus>(&rendering)) {
        return *status;
    }
    const WidgetRendering& rendered = std::get<WidgetRendering>(rendering);

    // 3. Every output made in memory first, then the files written all or none: a failure leaves
    //    each of them as it was.
    const std::optional<std::string> picture =
        encodedPicture(rendered.displayList, plan.container.renderOptions(plan.drawing.scale), plan.format);
    // Returning here comes before the write, so a picture that cannot be encoded leaves existing
    // files untouched.
    if (!picture) {
        return runtimeError(output, "cannot draw the picture for '" + plan.out + "'");
    }
    std::vector<foundation::FileContent> files{{plan.out, *picture}};
    std::string layout;
    if (plan.layoutFile) {
        layout = rendered.content.dumpJSON();
        // Added only where missing, so the file and standard output get the same text with its
        // last line ended.
        if (!layout.ends_with('\n')) {
            layout += '\n';
        }
        // A layout meant for standard output stays out of the batch and is printed at the end.
        if (*plan.layoutFile != "-") {
            files.push_back({*plan.layoutFile, layout});
        }
    }
    if (const auto failure = foundation::writeAllOrNone(files)) {
        return runtimeError(output,
                            "cannot write '" + failure->path.string() + "': " + failure->error.message());
    }
    // An absent option compares unequal to `-`, so no separate test is needed. Printing comes
    // after the write, so a failed write puts no layout on standard output, and the status of the
    // print becomes that of the command.
    if (plan.layoutFile == "-") {
        return print(output, layout);
    }
    return HostStatus::success;
}

}  // namespace widgetkit
