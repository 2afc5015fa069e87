// The host's `show` command: the widget live on the desktop, one window per size, kept up to date
// as `run` keeps its files, and opening the link under a click.
#include <charconv>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Foundation/ExecutablePath.h"
#include "Foundation/FileIO.h"
#include "Foundation/LocalizedString.h"
#include "WidgetKit/Host/Commands/CommandOptions.h"
#include "WidgetKit/Host/Commands/Commands.h"
#include "WidgetKit/Host/Commands/EntrySelection.h"
#include "WidgetKit/Host/Commands/ExtensionRequests.h"
#include "WidgetKit/Host/Commands/HostModules.h"
#include "WidgetKit/Host/Passes/DesktopLoop.h"
#include "WidgetKit/Host/Passes/TimelinePasses.h"
#include "WidgetKit/Host/Passes/WidgetFolders.h"

namespace widgetkit {

namespace {

// Everything `show` needs, checked before a display is opened.
struct ShowPlan {
    const HostedWidget* hosted = nullptr;
    std::vector<WidgetFamily> families;
    std::vector<bool> shown;                     // per family: whether its window starts shown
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
    // Every desktop size gets a window; those --family leaves out start hidden, for the menu to show.
    const std::optional<std::string> family = arguments.value("family");
    bool anyShown = false;
    for (const WidgetFamily supported : plan.hosted->supportedFamilies()) {
        if (!displaySize(supported)) continue;
        if (supported != WidgetFamily::systemSmall && supported != WidgetFamily::systemMedium) continue;
        const bool shown = !family || (*family == "small") == (supported == WidgetFamily::systemSmall);
        plan.families.push_back(supported);
        plan.shown.push_back(shown);
        anyShown = anyShown || shown;
    }
    if (!anyShown) {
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

// The autostart entry installed with the program (share/<program>/<program>-autostart.desktop under
// its prefix), as "Start at login" copies it; from a build tree, one that starts this executable.
AutostartEntry autostartEntry(const std::string& program, const std::string& displayName) {
    AutostartEntry entry{program + ".desktop", {}};
    const std::optional<std::filesystem::path> executable = foundation::executablePath();
    if (executable) {
        const std::filesystem::path installed =
            executable->parent_path().parent_path() / "share" / program / (program + "-autostart.desktop");
        if (std::optional<std::string> text = foundation::readWholeFile(installed)) {
            entry.contents = std::move(*text);
            return entry;
        }
    }
    // The Exec line's rules: an argument with a space or a quote is quoted, backslashes and quotes escaped.
    std::string command = executable ? executable->string() : program;
    if (command.find_first_of(" \t\"'\\$`") != std::string::npos) {
        std::string quoted = "\"";
        for (const char c : command) {
            if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += "\\\\";
            quoted += c;
        }
        command = quoted + "\"";
    }
    entry.contents = "[Desktop Entry]\nType=Application\nName=" + displayName + "\nExec=" + command +
                     " show\nTerminal=false\nNoDisplay=false\nStartupWMClass=" + program +
                     "\nX-GNOME-Autostart-enabled=true\n";
    return entry;
}

DesktopTexts desktopTexts() {
    DesktopTexts texts;
    // TRANSLATORS: in the widget's menu: draw the widget again now, with fresh data.
    texts.reloadNow = foundation::localizedString("Reload now");
    // TRANSLATORS: in the widget's menu, a check item: start the widget when the user logs in.
    texts.startAtLogin = foundation::localizedString("Start at login");
    // TRANSLATORS: in the widget's menu: put the widget back where it first appeared.
    texts.resetPosition = foundation::localizedString("Reset position");
    // TRANSLATORS: in the widget's menu: remove the widget from the desktop until it is started again.
    texts.closeWidget = foundation::localizedString("Close widget");
    // TRANSLATORS: the title of a desktop notification, after a click on the widget opened nothing.
    texts.linkNotOpened = foundation::localizedString("The link cannot be opened");
    // TRANSLATORS: a desktop notification's text; %@ is the kind of link, such as "vexlamac:".
    texts.noApplicationFormat = foundation::localizedString("No application is set to open %@ links.");
    return texts;
}

std::string menuLabel(WidgetFamily family) {
    // TRANSLATORS: in the widget's menu, a check item: show the small widget.
    if (family == WidgetFamily::systemSmall) return foundation::localizedString("Show small");
    // TRANSLATORS: in the widget's menu, a check item: show the medium-sized widget.
    return foundation::localizedString("Show medium");
}

WindowContent windowContent(const RenderReply& drawn, double scale) {
    WindowContent content;
    // A window's render asks for pixels, and the reply's checks hold it to them.
    const PixelDimensions pixels = drawn.pixels.value_or(PixelDimensions{});
    content.pixelWidth = pixels.width;
    content.pixelHeight = pixels.height;
    content.pixelStride = pixels.stride;
    content.pixels = drawn.picture;
    content.scale = scale;
    for (const ReplyLink& link : drawn.links) {
        content.links.push_back(WindowLink{viewRect(link.rect), link.url});
    }
    content.widgetURL = drawn.widgetURL;
    if (drawn.accessibility) content.accessibility = viewAccessibility(*drawn.accessibility);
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
    // 1. Usage, then the module that puts windows on the desktop.
    const HostResult<ShowPlan> planned = showPlan(context, arguments);
    if (const auto* status = std::get_if<HostStatus>(&planned)) {
        return *status;
    }
    const ShowPlan& plan = std::get<ShowPlan>(planned);
    const HostResult<const DesktopModule*> desktop = desktopModule(context);
    if (const auto* status = std::get_if<HostStatus>(&desktop)) {
        return *status;
    }

    // 2. One window per size, each showing what its instance draws. The module knows the drawing
    //    they start with (the monitor's scale, the desktop's scheme) once it has a display.
    const std::vector<std::filesystem::path> folders = extensionReadableFolders();
    DesktopShowSetup setup{desktopLoopSetup(context, folders),
                           foundation::localizedString(plan.hosted->displayNameKey()),
                           {},
                           plan.position,
                           plan.scale,
                           plan.colorScheme,
                           desktopTexts(),
                           autostartEntry(context.programName(), plan.hosted->displayNameKey())};
    std::vector<HostedInstance> instances;
    const auto drawingFor = [&](const WindowDrawing& drawing) {
        return DrawingRequest{PictureFormat::pixels, drawing.scale,
                              widgetAppearance(drawing.colorScheme, plan.renderingMode), false};
    };
    for (std::size_t i = 0; i < plan.families.size(); ++i) {
        const WidgetFamily family = plan.families[i];
        setup.windows.push_back(
            DesktopWindowSetup{shortName(family), *displaySize(family), menuLabel(family), plan.shown[i]});
        instances.push_back(HostedInstance{family, drawingFor(WindowDrawing{})});
    }
    WindowPresenter presentInWindow;
    TimelinePasses passes(
        context, *plan.hosted, std::move(instances),
        [&](std::size_t instance, const RenderReply& drawn) {
            const double scale = passes.instances()[instance].drawing.scale;
            if (presentInWindow) presentInWindow(instance, windowContent(drawn, scale));
            return HostStatus::success;
        },
        false);

    // 3. The drawing follows the desktop where the command line leaves it open.
    std::optional<HostStatus> ended;
    DesktopShowHandlers handlers;
    handlers.loop = desktopLoopHandlers(context, passes, folders, ended);
    handlers.start = [&](const WindowDrawing& drawing, WindowPresenter present) {
        for (std::size_t i = 0; i < passes.instances().size(); ++i) passes.setDrawing(i, drawingFor(drawing));
        presentInWindow = std::move(present);
    };
    handlers.colorSchemeChanged = [&](ui::ColorScheme scheme) {
        for (std::size_t i = 0; i < passes.instances().size(); ++i) {
            passes.setDrawing(i, drawingFor(WindowDrawing{passes.instances()[i].drawing.scale, scheme}));
        }
        (void)passes.refresh(foundation::Date::now());
    };
    handlers.scaleChanged = [&](std::size_t window, double scale) {
        DrawingRequest drawing = passes.instances().at(window).drawing;
        drawing.scale = scale;
        passes.setDrawing(window, drawing);
        (void)passes.refresh(foundation::Date::now());
    };

    // 4. The windows and the loop, until a pass ends it, or SIGINT or SIGTERM.
    if (const std::optional<std::string> failure =
            std::get<const DesktopModule*>(desktop)->show(setup, handlers)) {
        return context.runtimeError(*failure);
    }
    return ended.value_or(HostStatus::success);
}

}  // namespace widgetkit
