// The host's `render` command, the rendering commands' table rows and their input files.
#include <filesystem>
#include <optional>
#include <string>

#include "Foundation/FileIO.h"
#include "UI/RenderFormat.h"
#include "UI/Renderer.h"
#include "WidgetKit/Host.h"
#include "WidgetKit/HostRenderOptions.h"

namespace widgetkit {

namespace {

std::vector<OptionSyntax> concatenated(std::vector<OptionSyntax> first,
                                       const std::vector<OptionSyntax>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

}  // namespace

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
         &Host::render},
        {{"click", "Print the URL a click at a point of the widget opens.",
          concatenated({at}, entryOptions())},
         &Host::click},
        {{"run",
          "Host the widget: ask for a timeline, render every size to PNG files in a folder, print their "
          "paths, wait until the reload date, repeat; stops on SIGINT or SIGTERM.",
          concatenated({outDir, once, kind}, drawingOptions())},
         &Host::runLoop},
    };
}

HostInputs Host::readInputs(const ParsedArguments& command) {
    HostInputs inputs;
    if (const auto file = command.value("snapshot"); file && !file->empty()) {
        inputs.files.emplace(*file, foundation::readWholeFile(*file));
    }
    return inputs;
}

std::optional<std::string> Host::inputFile(std::string_view path) const {
    if (const auto found = inputs_.files.find(path); found != inputs_.files.end()) {
        return found->second;
    }
    return foundation::readWholeFile(std::filesystem::path(path));
}

HostStatus Host::render(const ParsedArguments& arguments, HostOutput& output) const {
    // 1. Every usage error before any work: the output and its format, then the entry's options.
    const std::optional<std::string> out = arguments.value("out");
    if (!out || out->empty()) {
        return usageError(output, "render needs --out FILE (.png, .svg or .pdf)");
    }
    const std::optional<ui::OutputFormat> format = ui::outputFormatForPath(*out);
    if (!format) {
        return usageError(output, "cannot tell the format of '" + *out + "': name a .png, .svg or .pdf file");
    }
    const std::optional<std::string> layoutFile = arguments.value("layout");
    if (layoutFile && layoutFile->empty()) {
        return usageError(output, "--layout needs a file name, or - for standard output");
    }
    const HostResult<EntryChoice> choice = entryChoice(*this, arguments, output);
    if (const auto* status = std::get_if<HostStatus>(&choice)) {
        return *status;
    }
    const EntryChoice& chosen = std::get<EntryChoice>(choice);
    const DrawingChoice drawing = drawingChoice(arguments);
    const std::optional<WidgetContainer> container =
        WidgetContainer::forFamily(chosen.context.family, drawing.appearance);
    if (!container) {
        return usageError(output, "the family has no place on the desktop");
    }

    // 2. The entry, laid out in the container.
    const HostResult<WidgetRendering> rendering = renderedChoice(*this, chosen, *container, output);
    if (const auto* status = std::get_if<HostStatus>(&rendering)) {
        return *status;
    }
    const WidgetRendering& rendered = std::get<WidgetRendering>(rendering);

    // 3. The picture, written whole or not at all; then the layout.
    if (!writePicture(rendered.displayList, container->renderOptions(drawing.scale), *format,
                      std::filesystem::path(*out))) {
        return runtimeError(output, "cannot write '" + *out + "'");
    }
    if (layoutFile) {
        std::string json = rendered.content.dumpJSON();
        if (!json.ends_with('\n')) {
            json += '\n';
        }
        if (*layoutFile == "-") {
            return print(output, json);
        }
        if (!foundation::writeAtomically(*layoutFile, json)) {
            return runtimeError(output, "cannot write the layout to '" + *layoutFile + "'");
        }
    }
    return HostStatus::success;
}

}  // namespace widgetkit
