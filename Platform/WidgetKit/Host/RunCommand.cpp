// The host's `run` command: the loop a desktop runs for one widget. For every size the widget
// supports it asks for a timeline, renders the current entry to DIR/<size>.png and prints the path;
// then it sleeps until the next entry is due or the reload date passes, and goes round again.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <pthread.h>

#include "Foundation/FileIO.h"
#include "UI/RenderFormat.h"
#include "UI/Renderer.h"
#include "WidgetKit/Host.h"
#include "WidgetKit/HostRenderOptions.h"

namespace widgetkit {

namespace {

// A provider that asks to be reloaded at once, or fails, is asked again no sooner than this.
constexpr double minimumReloadInterval = 60;
// The wall clock is read again at least this often while waiting, so a clock change or a machine
// waking from sleep is noticed within a minute.
constexpr double longestSleep = 60;

// SIGINT and SIGTERM, blocked while the loop runs so that they stay pending until the loop waits
// for them: a signal never interrupts a render half-way, and no handler runs at all.
class StopSignals {
  public:
    StopSignals() {
        sigemptyset(&signals_);
        sigaddset(&signals_, SIGINT);
        sigaddset(&signals_, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &signals_, &previous_);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
    ~StopSignals() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

    // Sleeps until `deadline` (absent: until a signal); true when a stop signal came first.
    [[nodiscard]] bool waitUntil(const std::optional<foundation::Date>& deadline) const {
        for (;;) {
            double seconds = longestSleep;
            if (deadline) {
                seconds = std::min(seconds, deadline->timeIntervalSince(foundation::Date::now()));
                if (!(seconds > 0)) {
                    return stopRequested();
                }
            }
            const double whole = std::floor(seconds);
            const timespec timeout{static_cast<time_t>(whole), static_cast<long>((seconds - whole) * 1e9)};
            const int signal = sigtimedwait(&signals_, nullptr, &timeout);
            if (signal == SIGINT || signal == SIGTERM) {
                return true;
            }
            // EAGAIN is the timeout and EINTR another signal: look at the clock again.
        }
    }

    [[nodiscard]] bool stopRequested() const {
        const timespec now{0, 0};
        const int signal = sigtimedwait(&signals_, nullptr, &now);
        return signal == SIGINT || signal == SIGTERM;
    }

  private:
    sigset_t signals_{};
    sigset_t previous_{};
};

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

std::optional<foundation::Date> reloadDate(const HostedTimeline& timeline, const foundation::Date& now) {
    const foundation::Date soonest = now.addingTimeInterval(minimumReloadInterval);
    switch (timeline.policy.kind()) {
        case TimelineReloadPolicy::Kind::after:
            return std::max(timeline.policy.date().value_or(soonest), soonest);
        case TimelineReloadPolicy::Kind::atEnd: {
            foundation::Date last = now;
            for (const HostedEntry& entry : timeline.entries) {
                last = std::max(last, entry.date());
            }
            return std::max(last, soonest);
        }
        case TimelineReloadPolicy::Kind::never:
            return std::nullopt;
    }
    return soonest;
}

// The first entry that becomes current after `now`.
std::optional<foundation::Date> nextEntryDate(const HostedTimeline& timeline, const foundation::Date& now) {
    std::optional<foundation::Date> next;
    for (const HostedEntry& entry : timeline.entries) {
        if (entry.date() > now && (!next || entry.date() < *next)) {
            next = entry.date();
        }
    }
    return next;
}

}  // namespace

namespace {

// Everything `run` needs, checked before any folder is made or anything is drawn.
struct RunPlan {
    std::string outDir;
    const HostedWidget* hosted;
    DrawingChoice drawing;
    bool once;
    std::vector<Instance> instances;
};

HostResult<RunPlan> runPlan(const Host& host, const ParsedArguments& arguments, HostOutput& output) {
    const std::optional<std::string> outDir = arguments.value("out-dir");
    if (!outDir || outDir->empty()) {
        return host.usageError(output, "run needs --out-dir DIR");
    }
    const HostedWidget* hosted = host.widget(arguments);
    if (hosted == nullptr) {
        return host.noWidgetError(arguments, output);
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
        return host.runtimeError(output, "widget '" + hosted->kind() + "' supports no desktop size");
    }
    return RunPlan{*outDir, hosted, drawing, arguments.flag("once"), std::move(instances)};
}

}  // namespace

HostStatus Host::checkRun(const ParsedArguments& arguments, HostOutput& output) const {
    const HostResult<RunPlan> plan = runPlan(*this, arguments, output);
    const auto* status = std::get_if<HostStatus>(&plan);
    return status != nullptr ? *status : HostStatus::success;
}

HostStatus Host::runLoop(const ParsedArguments& arguments, HostOutput& output) const {
    // 1. Usage: the folder, the widget, its desktop sizes; then the folder itself.
    HostResult<RunPlan> planned = runPlan(*this, arguments, output);
    if (const auto* status = std::get_if<HostStatus>(&planned)) {
        return *status;
    }
    RunPlan& plan = std::get<RunPlan>(planned);
    const HostedWidget* hosted = plan.hosted;
    const DrawingChoice& drawing = plan.drawing;
    const bool once = plan.once;
    std::vector<Instance>& instances = plan.instances;
    if (std::error_code error; !foundation::createDirectories(plan.outDir, error)) {
        return runtimeError(output, "cannot make the folder '" + plan.outDir + "': " + error.message());
    }

    // 2. The loop. Signals are blocked before any work so that one arriving mid-pass waits for the
    //    pass to finish.
    const StopSignals stopSignals;
    for (;;) {
        const foundation::Date now = foundation::Date::now();
        for (Instance& instance : instances) {
            if (!instance.timeline || (instance.reloadAt && now >= *instance.reloadAt)) {
                const TimelineProviderContext context{false, instance.container.family(),
                                                      instance.container.size()};
                if (std::optional<HostedTimeline> timeline = hosted->timeline(context); timeline) {
                    instance.reloadAt = reloadDate(*timeline, now);
                    instance.timeline = std::move(timeline);
                    ++instance.generation;
                } else {
                    // The widget keeps showing what it showed; the provider is asked again later.
                    instance.reloadAt = now.addingTimeInterval(minimumReloadInterval);
                    if (once || !instance.timeline) {
                        const HostStatus status = runtimeError(output, "the provider gave no timeline");
                        if (once) {
                            return status;
                        }
                    }
                }
            }
            if (!instance.timeline) {
                continue;
            }
            const std::optional<HostedEntry> entry = currentEntry(*instance.timeline, now);
            if (!entry) {
                if (once) {
                    return runtimeError(output, "the provider gave an empty timeline");
                }
                continue;
            }
            const Instance::Shown shown{instance.generation, entry->date()};
            if (instance.shown == shown) {
                continue;
            }
            const HostResult<WidgetRendering> rendering =
                renderedEntry(*this, *hosted, *entry, instance.container, output);
            if (const auto* status = std::get_if<HostStatus>(&rendering)) {
                return *status;
            }
            const std::optional<std::string> picture =
                encodedPicture(std::get<WidgetRendering>(rendering).displayList,
                               instance.container.renderOptions(drawing.scale), ui::OutputFormat::png);
            if (!picture) {
                return runtimeError(output, "cannot draw the picture for '" + instance.file.string() + "'");
            }
            if (std::error_code error; !foundation::writeAtomically(instance.file, *picture, error)) {
                return runtimeError(output,
                                    "cannot write '" + instance.file.string() + "': " + error.message());
            }
            instance.shown = shown;
            if (const HostStatus status = print(output, instance.file.string());
                status != HostStatus::success) {
                return status;
            }
        }
        if (once) {
            return HostStatus::success;
        }

        // 3. Sleep until the soonest instance needs a new entry or a new timeline.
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
        if (stopSignals.waitUntil(wake)) {
            return HostStatus::success;
        }
    }
}

}  // namespace widgetkit
