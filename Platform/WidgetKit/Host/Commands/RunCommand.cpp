// The host's `run` command: the loop a desktop runs for one widget. For every size the widget
// supports it asks for a timeline, renders the current entry to DIR/<size>.png and prints the path;
// then it sleeps until the next entry is due or the reload date passes, and goes round again.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "Foundation/OpenedFolder.h"
#include "WidgetKit/Host/Commands/CommandOptions.h"
#include "WidgetKit/Host/Commands/CommandOutputs.h"
#include "WidgetKit/Host/Commands/Commands.h"
#include "WidgetKit/Host/Commands/EntrySelection.h"
#include "WidgetKit/Host/Commands/HostModules.h"
#include "WidgetKit/Host/Passes/DesktopLoop.h"
#include "WidgetKit/Host/Passes/TimelinePasses.h"
#include "WidgetKit/Host/Passes/WidgetFolders.h"

namespace widgetkit {

namespace {

// Everything `run` needs, checked before any folder is made or anything is drawn.
struct RunPlan {
    std::string outDir;
    const HostedWidget* hosted;
    bool once;
    std::vector<HostedInstance> instances;
    std::vector<std::filesystem::path> files;
};

HostResult<RunPlan> runPlan(const CommandContext& context, const ParsedArguments& arguments) {
    const std::optional<std::string> outDir = arguments.value("out-dir");
    if (!outDir || outDir->empty()) {
        return context.usageError("run needs --out-dir DIR");
    }
    const HostedWidget* hosted = selectedWidget(context.bundle(), arguments);
    if (hosted == nullptr) {
        return noWidgetError(context, arguments);
    }
    const DrawingChoice drawing = drawingChoice(arguments);
    RunPlan plan{*outDir, hosted, arguments.flag("once"), {}, {}};
    for (const WidgetFamily family : hosted->supportedFamilies()) {
        if (displaySize(family)) {
            plan.instances.push_back(
                HostedInstance{family, DrawingRequest{PictureFormat::png, drawing.scale,
                                                      widgetAppearance(drawing.appearance), false}});
            plan.files.push_back(std::filesystem::path(*outDir) / (shortName(family) + ".png"));
        }
    }
    if (plan.instances.empty()) {
        return context.runtimeError("widget '" + hosted->kind() + "' supports no desktop size");
    }
    return plan;
}

// Made once before the first pass, so that a folder that cannot be made at all is an error at once;
// each picture opens it again (and makes it again when it went away).
std::optional<HostStatus> makeOutputFolder(const CommandContext& context, const std::string& folder) {
    const std::variant<foundation::OpenedFolder, std::string> made = openOutputFolder(folder);
    if (const auto* message = std::get_if<std::string>(&made)) return context.runtimeError(*message);
    return std::nullopt;
}

}  // namespace

CommandSyntax runSyntax() {
    const OptionSyntax outDir{
        "out-dir", "DIR", {}, "the folder the pictures go to (made when missing)", true};
    const OptionSyntax once{"once", {}, {}, "render once and exit instead of waiting for the reload date"};
    return {"run",
            "Host the widget: ask for a timeline, render every size to PNG files in a folder, print their "
            "paths, wait until the reload date, repeat; reloads at once when the widget's data changes, "
            "on SIGHUP or on `reload`; stops on SIGINT or SIGTERM.",
            concatenated({outDir, once, kindOption("the widget of the bundle to host (default: the first)")},
                         drawingOptions())};
}

HostStatus checkHostLoopUsage(const CommandContext& context, const ParsedArguments& arguments) {
    return usageStatus(runPlan(context, arguments));
}

HostStatus hostLoop(const CommandContext& context, const ParsedArguments& arguments) {
    // 1. Usage: the folder, the widget, its desktop sizes; the loop's module; then the folder itself.
    HostResult<RunPlan> planned = runPlan(context, arguments);
    if (const auto* status = std::get_if<HostStatus>(&planned)) {
        return *status;
    }
    RunPlan& plan = std::get<RunPlan>(planned);
    // A single pass needs no loop, nor the module that runs it.
    const HostResult<const DesktopModule*> desktop =
        plan.once ? HostResult<const DesktopModule*>(nullptr) : desktopModule(context);
    if (const auto* status = std::get_if<HostStatus>(&desktop)) {
        return *status;
    }
    if (const std::optional<HostStatus> failed = makeOutputFolder(context, plan.outDir)) {
        return *failed;
    }

    // 2. Each drawn entry replaces its picture, whose path is printed. A picture not written is the
    //    pass's to report: the loop goes on, and a single pass ends with it.
    const auto present = [&](std::size_t instance,
                             const RenderReply& drawn) -> std::variant<HostStatus, NotShown> {
        const std::filesystem::path& file = plan.files[instance];
        if (std::optional<std::string> failure =
                replacePicture(plan.outDir, file.filename(), drawn.picture)) {
            return NotShown{std::move(*failure)};
        }
        return context.print(file.string());
    };
    TimelinePasses passes(context, *plan.hosted, plan.instances, present, plan.once);
    if (plan.once) {
        const foundation::Date now = foundation::Date::now();
        const std::optional<HostStatus> ended = passes.reload(now);
        if (!ended) context.note(passStatusLine(now, "once", passes, extensionReadableFolders()));
        return ended.value_or(HostStatus::success);
    }
    return runDesktopLoop(context, passes, *std::get<const DesktopModule*>(desktop));
}

}  // namespace widgetkit
