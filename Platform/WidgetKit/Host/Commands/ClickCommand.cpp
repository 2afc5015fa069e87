// The host's `click` command: which URL a click at a point of the widget opens.
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "WidgetKit/Host/Commands/CommandOptions.h"
#include "WidgetKit/Host/Commands/Commands.h"
#include "WidgetKit/Host/Commands/EntrySelection.h"
#include "WidgetKit/Host/Commands/ExtensionRequests.h"
#include "WidgetKit/Host/Commands/HostModules.h"

namespace widgetkit {

namespace {

// The whole text must be one number: "20pt" stops at the p and is refused, as are empty text and a
// leading space or plus sign. from_chars also reads "inf" and "nan", which the isfinite test turns
// away.
std::optional<double> number(std::string_view text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc{} || stop != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// "X,Y" in points, both finite numbers.
std::optional<ui::Point> point(std::string_view text) {
    // Splits at the first comma, so "20,140" gives 20 and 140. In "1,2,3" the second part is
    // "2,3", which number refuses because it stops at the comma.
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<double> x = number(text.substr(0, comma));
    const std::optional<double> y = number(text.substr(comma + 1));
    if (!x || !y) {
        return std::nullopt;
    }
    return ui::Point{*x, *y};
}

// The shortest text that reads back as the length, never in the locale's decimal form.
std::string points(double length) {
    // The shortest form of a double takes at most 24 characters, so 32 are enough; 170.0 becomes
    // "170".
    std::array<char, 32> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), length);
    return error == std::errc{} ? std::string(buffer.data(), end) : std::string("?");
}

// Everything `click` needs, checked before anything is read or drawn.
struct ClickPlan {
    // Already known to lie inside size, which is the display size of the family in choice.
    ui::Point where;
    EntryChoice choice;
    ui::Size size;
};

// The point's form is checked first, then the entry options, and the bounds last, because they
// depend on the size of the chosen family. A step that fails ends the plan with its status, and
// the callers pass that on without a message of their own.
HostResult<ClickPlan> clickPlan(const CommandContext& context, const ParsedArguments& arguments) {
    const std::optional<std::string> at = arguments.value("at");
    if (!at) {
        return context.usageError("click needs --at X,Y (points from the widget's top-left corner)");
    }
    const std::optional<ui::Point> where = point(*at);
    if (!where) {
        return context.usageError("bad point '" + *at + "' for '--at' (expected X,Y, e.g. 20,140)");
    }
    const HostResult<EntryChoice> choice = entryChoice(context, arguments);
    if (const auto* status = std::get_if<HostStatus>(&choice)) {
        return *status;
    }
    const EntryChoice& chosen = std::get<EntryChoice>(choice);
    // Clicks need no appearance: links and the widget URL are the same in every one.
    const std::optional<ui::Size> family = displaySize(chosen.context.family);
    if (!family) {
        return context.usageError("the family has no place on the desktop");
    }
    const ui::Size size = *family;
    // The left and top edges belong to the widget, the right and bottom ones do not: at a width of
    // 170, x may be 0 or 169.9 but not 170.
    if (!(where->x >= 0 && where->x < size.width && where->y >= 0 && where->y < size.height)) {
        return context.usageError("the point " + *at + " lies outside the " + points(size.width) + " × " +
                                  points(size.height) + " pt widget");
    }
    return ClickPlan{*where, chosen, size};
}

}  // namespace

CommandSyntax clickSyntax() {
    const OptionSyntax at{
        "at", "X,Y", {}, "the point clicked, in points from the widget's top-left corner", true};
    const OptionSyntax open{"open", {}, {}, "also open it with the desktop's handler for its scheme"};
    return {"click", "Print the URL a click at a point of the widget opens.",
            concatenated({at, open}, entryOptions())};
}

// Builds the same plan as printClickedURL and keeps only its status, so both apply the same rules
// to a command line. A new usage check belongs in clickPlan, where both get it.
HostStatus checkClickUsage(const CommandContext& context, const ParsedArguments& arguments) {
    return usageStatus(clickPlan(context, arguments));
}

// Makes the plan, turns its choice into a render request without a picture, asks the extension,
// and looks up the point in the reply with urlAt. The URL is printed before it is opened.
HostStatus printClickedURL(const CommandContext& context, const ParsedArguments& arguments) {
    const HostResult<ClickPlan> planned = clickPlan(context, arguments);
    if (const auto* status = std::get_if<HostStatus>(&planned)) {
        return *status;
    }
    const ClickPlan& plan = std::get<ClickPlan>(planned);
    // The links and the widget URL, laid out by the extension; nothing drawn.
    const HostResult<RenderRequest> request = renderRequest(
        context, plan.choice, DrawingRequest{PictureFormat::none, 1, WidgetAppearance{}, false});
    if (const auto* status = std::get_if<HostStatus>(&request)) {
        return *status;
    }
    const HostResult<RenderReply> reply = asked(context, std::get<RenderRequest>(request));
    if (const auto* status = std::get_if<HostStatus>(&reply)) {
        return *status;
    }
    // A widget that offers no URL there opens nothing: nothing is printed.
    const std::optional<std::string> url = urlAt(std::get<RenderReply>(reply), plan.size, plan.where);
    // The status is still success and --open is passed over, so a caller can tell this case only
    // by the empty output.
    if (!url) {
        return HostStatus::success;
    }
    // Returning here keeps a URL that could not be printed from being opened.
    if (const HostStatus printed = context.print(*url); printed != HostStatus::success) {
        return printed;
    }
    if (arguments.flag("open")) {
        // The session module is asked for only with --open, so a plain click does not depend on
        // having one.
        const HostResult<const SessionModule*> session = sessionModule(context);
        if (const auto* status = std::get_if<HostStatus>(&session)) {
            return *status;
        }
        // A value here means the opening failed. The URL is already on the output by then, so a
        // runtime error can follow a printed URL.
        if (const std::optional<URLOpenFailure> failure =
                std::get<const SessionModule*>(session)->openURL(*url)) {
            return context.runtimeError(failure->message);
        }
    }
    return HostStatus::success;
}

}  // namespace widgetkit
