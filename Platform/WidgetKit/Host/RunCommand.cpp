// The host's `run` command: the loop a desktop runs for one widget. For every size the widget
// supports it asks for a timeline, renders the current entry to DIR/<size>.png and prints the path;
// then it sleeps until the next entry is due or the reload date passes, and goes round again.
#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Foundation/FileIO.h"
#include "WidgetKit/Host/CommandOptions.h"
#include "WidgetKit/Host/CommandOutputs.h"
#include "WidgetKit/Host/Commands.h"
#include "WidgetKit/Host/EntryRendering.h"
#include "WidgetKit/Host/EntrySelection.h"
#include "WidgetKit/Host/ReloadSchedule.h"
#include "WidgetKit/Host/StopSignals.h"

namespace widgetkit {

namespace {

// One instance on the desktop: a size of the widget, its timeline and what it shows.
struct Instance {
    WidgetContainer container;
    std::filesystem::path file;
    std::optional<HostedTimeline> timeline;
    unsigned generation = 0;  // counts the timelines received
    std::optional<foundation::Date> reloadAt;
    struct Shown {
        unsigned generation;
        foundation::Date entryDate;
        friend bool operator==(const Shown&, const Shown&) = default;
    };
    std::optional<Shown> shown;
};

// Everything `run` needs, checked before any folder is made or anything is drawn.
struct RunPlan {
    std::string outDir;
    const HostedWidget* hosted;
    DrawingChoice drawing;
    bool once;
    std::vector<Instance> instances;
};

// "small" for systemSmall, "extraLarge" for systemExtraLarge: how the pictures' file names call a
// family.
std::string shortName(WidgetFamily family) {
    std::string text(name(family));
    for (const std::string_view prefix : {"system", "accessory"}) {
        if (text.starts_with(prefix) && text.size() > prefix.size()) {
            text.erase(0, prefix.size());
            text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
            break;
        }
    }
    return text;
}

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
    std::vector<Instance> instances;
    for (const WidgetFamily family : hosted->supportedFamilies()) {
        if (const std::optional<WidgetContainer> container =
                WidgetContainer::forFamily(family, drawing.appearance)) {
            instances.push_back(Instance{
                *container, std::filesystem::path(*outDir) / (shortName(family) + ".png"), {}, 0, {}, {}});
        }
    }
    if (instances.empty()) {
        return context.runtimeError("widget '" + hosted->kind() + "' supports no desktop size");
    }
    return RunPlan{*outDir, hosted, drawing, arguments.flag("once"), std::move(instances)};
}

std::optional<HostStatus> makeOutputFolder(const CommandContext& context, const std::string& folder) {
    if (std::error_code error; !foundation::createDirectories(folder, error)) {
        return context.runtimeError("cannot make the folder '" + folder + "': " + error.message());
    }
    return std::nullopt;
}

// A new timeline for the instance when it has none or its reload date has passed. A provider that
// gives none leaves the instance showing what it showed, to be asked again later; reported at once
// when the instance has nothing to show, and the end of a single pass. The status to end with, if any.
std::optional<HostStatus> reloadWhenDue(const CommandContext& context, const RunPlan& plan,
                                        Instance& instance, const foundation::Date& now) {
    if (instance.timeline && !(instance.reloadAt && now >= *instance.reloadAt)) {
        return std::nullopt;
    }
    const TimelineProviderContext request{false, instance.container.family(), instance.container.size()};
    if (std::optional<HostedTimeline> timeline = plan.hosted->timeline(request); timeline) {
        instance.reloadAt = reloadDate(*timeline, now);
        instance.timeline = std::move(timeline);
        ++instance.generation;
        return std::nullopt;
    }
    instance.reloadAt = now.addingTimeInterval(kMinimumReloadInterval);
    if (plan.once || !instance.timeline) {
        const HostStatus status = context.runtimeError("the provider gave no timeline");
        if (plan.once) {
            return status;
        }
    }
    return std::nullopt;
}

// The instance's current entry drawn to its file and the path printed, unless the file already
// shows that entry of that timeline. The status to end with, if any.
std::optional<HostStatus> showCurrentEntry(const CommandContext& context, const RunPlan& plan,
                                           Instance& instance, const foundation::Date& now) {
    if (!instance.timeline) {
        return std::nullopt;
    }
    const std::optional<HostedEntry> entry = currentEntry(*instance.timeline, now);
    if (!entry) {
        if (plan.once) {
            return context.runtimeError("the provider gave an empty timeline");
        }
        return std::nullopt;
    }
    const Instance::Shown shown{instance.generation, entry->date()};
    if (instance.shown == shown) {
        return std::nullopt;
    }
    const HostResult<WidgetRendering> rendering =
        renderedEntry(context, *plan.hosted, *entry, instance.container);
    if (const auto* status = std::get_if<HostStatus>(&rendering)) {
        return *status;
    }
    if (const HostStatus status = replacePicture(context, instance.file, std::get<WidgetRendering>(rendering),
                                                 instance.container.renderOptions(plan.drawing.scale));
        status != HostStatus::success) {
        return status;
    }
    instance.shown = shown;
    if (const HostStatus status = context.print(instance.file.string()); status != HostStatus::success) {
        return status;
    }
    return std::nullopt;
}

// One pass over every instance: its timeline when due, then its current entry.
std::optional<HostStatus> showEveryInstance(const CommandContext& context, RunPlan& plan,
                                            const foundation::Date& now) {
    for (Instance& instance : plan.instances) {
        if (const std::optional<HostStatus> ended = reloadWhenDue(context, plan, instance, now)) {
            return ended;
        }
        if (const std::optional<HostStatus> ended = showCurrentEntry(context, plan, instance, now)) {
            return ended;
        }
    }
    return std::nullopt;
}

// The soonest moment an instance needs a new entry or a new timeline; absent when none ever does.
std::optional<foundation::Date> wakeDate(const std::vector<Instance>& instances,
                                         const foundation::Date& now) {
    std::optional<foundation::Date> wake;
    for (const Instance& instance : instances) {
        for (const std::optional<foundation::Date>& due :
             {instance.reloadAt, instance.timeline ? nextEntryDate(*instance.timeline, now)
                                                   : std::optional<foundation::Date>()}) {
            if (due && (!wake || *due < *wake)) {
                wake = due;
            }
        }
    }
    return wake;
}

}  // namespace

CommandSyntax runSyntax() {
    const OptionSyntax outDir{"out-dir", "DIR", {}, "the folder the pictures go to (made when missing)"};
    const OptionSyntax once{"once", {}, {}, "render once and exit instead of waiting for the reload date"};
    return {"run",
            "Host the widget: ask for a timeline, render every size to PNG files in a folder, print their "
            "paths, wait until the reload date, repeat; stops on SIGINT or SIGTERM.",
            concatenated({outDir, once, kindOption("the widget of the bundle to host (default: the first)")},
                         drawingOptions())};
}

HostStatus checkHostLoopUsage(const CommandContext& context, const ParsedArguments& arguments) {
    const HostResult<RunPlan> plan = runPlan(context, arguments);
    const auto* status = std::get_if<HostStatus>(&plan);
    return status != nullptr ? *status : HostStatus::success;
}

HostStatus hostLoop(const CommandContext& context, const ParsedArguments& arguments) {
    // 1. Usage: the folder, the widget, its desktop sizes; then the folder itself.
    HostResult<RunPlan> planned = runPlan(context, arguments);
    if (const auto* status = std::get_if<HostStatus>(&planned)) {
        return *status;
    }
    RunPlan& plan = std::get<RunPlan>(planned);
    if (const std::optional<HostStatus> failed = makeOutputFolder(context, plan.outDir)) {
        return *failed;
    }

    // 2. The loop. Signals are blocked before any work so that one arriving mid-pass waits for the
    //    pass to finish.
    const StopSignals stopSignals;
    for (;;) {
        const foundation::Date now = foundation::Date::now();
        if (const std::optional<HostStatus> ended = showEveryInstance(context, plan, now)) {
            return *ended;
        }
        if (plan.once) {
            return HostStatus::success;
        }

        // 3. Sleep until the soonest instance needs a new entry or a new timeline.
        if (stopSignals.waitUntil(wakeDate(plan.instances, now))) {
            return HostStatus::success;
        }
    }
}

}  // namespace widgetkit
