// The host's `show` command: the widget live on the desktop, one window per size, kept up to date
// as `run` keeps its files, and opening the link under a click.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtk/gtk.h>

#include "Foundation/LocalizedString.h"
#include "WidgetKit/Host/CommandOptions.h"
#include "WidgetKit/Host/Commands.h"
#include "WidgetKit/Host/Desktop/DesktopColorScheme.h"
#include "WidgetKit/Host/Desktop/DesktopProgram.h"
#include "WidgetKit/Host/Desktop/WidgetWindow.h"
#include "WidgetKit/Host/DesktopLoop.h"
#include "WidgetKit/Host/EntrySelection.h"
#include "WidgetKit/Host/ReloadTriggers.h"
#include "WidgetKit/Host/TimelinePasses.h"
#include "WidgetKit/Host/URLOpener.h"

namespace widgetkit {

namespace {

// Everything `show` needs, checked before a display is opened.
struct ShowPlan {
    const HostedWidget* hosted = nullptr;
    std::vector<WidgetFamily> families;
    std::optional<double> scale;                 // absent: the monitor's, followed
    std::optional<ui::ColorScheme> colorScheme;  // absent: the desktop's, followed
    ui::RenderingMode renderingMode = ui::RenderingMode::fullColor;
    std::optional<std::pair<int, int>> position;  // of the first window
};

// "X,Y" in whole pixels of the screen.
std::optional<std::pair<int, int>> screenPosition(std::string_view text) {
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    int x = 0;
    int y = 0;
    const std::string_view first = text.substr(0, comma);
    const std::string_view second = text.substr(comma + 1);
    const auto [xEnd, xError] = std::from_chars(first.data(), first.data() + first.size(), x);
    const auto [yEnd, yError] = std::from_chars(second.data(), second.data() + second.size(), y);
    if (xError != std::errc{} || yError != std::errc{} || xEnd != first.data() + first.size() ||
        yEnd != second.data() + second.size() || x < -100'000 || x > 100'000 || y < -100'000 || y > 100'000) {
        return std::nullopt;
    }
    return std::pair{x, y};
}

HostResult<ShowPlan> showPlan(const CommandContext& context, const ParsedArguments& arguments) {
    ShowPlan plan;
    plan.hosted = selectedWidget(context.bundle(), arguments);
    if (plan.hosted == nullptr) {
        return noWidgetError(context, arguments);
    }
    const std::optional<std::string> family = arguments.value("family");
    for (const WidgetFamily supported : plan.hosted->supportedFamilies()) {
        if (!displaySize(supported)) continue;
        if (!family || (*family == "small") == (supported == WidgetFamily::systemSmall)) {
            if (!family || supported == WidgetFamily::systemSmall ||
                supported == WidgetFamily::systemMedium) {
                plan.families.push_back(supported);
            }
        }
    }
    if (plan.families.empty()) {
        return family ? context.usageError("widget '" + plan.hosted->kind() +
                                           "' does not support the family '" + *family + "'")
                      : context.runtimeError("widget '" + plan.hosted->kind() + "' supports no desktop size");
    }
    if (arguments.value("scale")) plan.scale = drawingChoice(arguments).scale;
    if (arguments.value("appearance")) plan.colorScheme = drawingChoice(arguments).appearance.colorScheme;
    plan.renderingMode = drawingChoice(arguments).appearance.renderingMode;
    if (const std::optional<std::string> position = arguments.value("position")) {
        plan.position = screenPosition(*position);
        if (!plan.position) {
            return context.usageError("bad position '" + *position +
                                      "' for '--position' (expected X,Y, e.g. 40,40)");
        }
    }
    return plan;
}

struct GObjectRelease {
    void operator()(gpointer object) const { g_object_unref(object); }
};

// The scale the monitor of the default display asks for, before any window is shown.
int primaryMonitorScale() {
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = display == nullptr ? nullptr : gdk_display_get_primary_monitor(display);
    if (monitor == nullptr && display != nullptr) monitor = gdk_display_get_monitor(display, 0);
    return monitor == nullptr ? 1 : std::max(1, gdk_monitor_get_scale_factor(monitor));
}

WindowContent windowContent(const ExtensionReply& drawn, double scale) {
    WindowContent content;
    content.pixelWidth = drawn.pixelWidth;
    content.pixelHeight = drawn.pixelHeight;
    content.pixelStride = drawn.pixelStride;
    content.pixels = drawn.picture;
    content.scale = scale;
    for (const ReplyLink& link : drawn.links) content.links.push_back(WindowLink{link.rect, link.url});
    content.widgetURL = drawn.widgetURL;
    return content;
}

}  // namespace

CommandSyntax showSyntax() {
    return {
        "show",
        "Show the widget on the desktop, one window per size, kept up to date: reloads at the reload "
        "date, when the widget's data changes and on `reload`; a click opens the link under it.",
        {
            {"family", "FAMILY", {"small", "medium"}, "show only this size (default: both)"},
            {"scale", "SCALE", {"1", "2", "3"}, "device pixels per point (default: the monitor's, followed)"},
            {"appearance",
             "APPEARANCE",
             {"light", "dark"},
             "the desktop's appearance (default: the desktop's colour scheme, followed)"},
            {"rendering-mode",
             "MODE",
             {"full-color", "accented"},
             "how the desktop draws widgets (default full-color)"},
            {"position", "X,Y", {}, "where the first window goes (default: where it was left)"},
            kindOption("the widget of the bundle to show (default: the first)"),
        }};
}

HostStatus checkShowUsage(const CommandContext& context, const ParsedArguments& arguments) {
    const HostResult<ShowPlan> plan = showPlan(context, arguments);
    const auto* status = std::get_if<HostStatus>(&plan);
    return status != nullptr ? *status : HostStatus::success;
}

HostStatus showWidget(const CommandContext& context, const ParsedArguments& arguments) {
    // 1. Usage, then the display.
    const HostResult<ShowPlan> planned = showPlan(context, arguments);
    if (const auto* status = std::get_if<HostStatus>(&planned)) {
        return *status;
    }
    const ShowPlan& plan = std::get<ShowPlan>(planned);
    if (!gtk_init_check(nullptr, nullptr)) {
        return context.runtimeError("cannot open a display: set DISPLAY or WAYLAND_DISPLAY");
    }
    setDesktopProgramName(context.programName());
    const std::unique_ptr<GtkApplication, GObjectRelease> application(
        gtk_application_new(hostApplicationID(context.programName()).c_str(), G_APPLICATION_DEFAULT_FLAGS));
    if (GError* error = nullptr; !g_application_register(G_APPLICATION(application.get()), nullptr, &error)) {
        context.note(std::string("`reload` will not reach this host: ") +
                     (error ? error->message : "no session bus"));
        g_clear_error(&error);
    }
    // Held, so that the application does not quit when it has no window yet.
    g_application_hold(G_APPLICATION(application.get()));

    // 2. The drawing each window starts with: the monitor's scale and the desktop's scheme unless
    //    the command line fixes them.
    std::unique_ptr<TimelinePasses> passes;
    const auto drawingFor = [&](ui::ColorScheme scheme, double scale) {
        return DrawingRequest{PictureFormat::pixels, scale, WidgetAppearance{scheme, plan.renderingMode},
                              false};
    };
    DesktopColorScheme desktopScheme([&](ui::ColorScheme scheme) {
        if (plan.colorScheme || !passes) return;
        for (std::size_t i = 0; i < passes->instances().size(); ++i) {
            passes->setDrawing(i, drawingFor(scheme, passes->instances()[i].drawing.scale));
        }
        (void)passes->refresh(foundation::Date::now());
    });
    const ui::ColorScheme scheme = plan.colorScheme.value_or(desktopScheme.current());
    const double scale = plan.scale.value_or(primaryMonitorScale());

    // 3. One window per size, each showing what its instance draws.
    std::vector<std::unique_ptr<WidgetWindow>> windows;
    std::vector<HostedInstance> instances;
    const std::string title = foundation::localizedString(plan.hosted->displayNameKey());
    // With --position, the windows stand one below the other from there.
    // Without, or without a saved place, they stack from the top left.
    std::optional<std::pair<int, int>> position = plan.position;
    DefaultWindowPlaces defaults;
    for (std::size_t i = 0; i < plan.families.size(); ++i) {
        const WidgetFamily family = plan.families[i];
        const std::string placeName = shortName(family);
        const ui::Size points = *displaySize(family);
        const double pixelsPerPoint = scale / primaryMonitorScale();
        const ui::Size onScreen{std::ceil(points.width * pixelsPerPoint),
                                std::ceil(points.height * pixelsPerPoint)};
        WidgetWindow::Options options{
            title, placeName, points, position, context.programName(), defaults.take(onScreen)};
        if (position) position->second += static_cast<int>(onScreen.height) + DefaultWindowPlaces::kGap;
        WidgetWindow::Handlers handlers{[&context](const std::string& url) {
                                            if (const std::optional<std::string> failure = openURL(url)) {
                                                context.note(*failure);
                                            }
                                        },
                                        [&, i] {
                                            if (plan.scale || !passes) return;
                                            DrawingRequest drawing = passes->instances()[i].drawing;
                                            drawing.scale = windows[i]->monitorScale();
                                            passes->setDrawing(i, drawing);
                                            (void)passes->refresh(foundation::Date::now());
                                        }};
        windows.push_back(std::make_unique<WidgetWindow>(application.get(), options, handlers));
        instances.push_back(HostedInstance{family, drawingFor(scheme, scale)});
    }
    passes = std::make_unique<TimelinePasses>(
        context, *plan.hosted, instances,
        [&](std::size_t instance, const ExtensionReply& drawn) {
            windows[instance]->show(windowContent(drawn, passes->instances()[instance].drawing.scale));
            return HostStatus::success;
        },
        false);

    // 4. The loop, until SIGINT or SIGTERM.
    const HostStatus status = runDesktopLoop(context, *passes, G_APPLICATION(application.get()));
    windows.clear();
    g_application_release(G_APPLICATION(application.get()));
    return status;
}

}  // namespace widgetkit
