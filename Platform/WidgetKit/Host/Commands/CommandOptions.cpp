/*
 * Builds the option lists that several commands share and translates the drawing options into
 * typed values. The lists give the parser the accepted choices, while drawingChoice compares the
 * parsed strings with literals, so both places have to change together. A choice added to a list
 * alone would be accepted and then read as that option's default.
 */
#include "WidgetKit/Host/Commands/CommandOptions.h"

#include <string>

namespace widgetkit {

OptionSyntax kindOption(std::string_view help) {
    return {"kind", "KIND", {}, help};
}

// An option with an empty value name, such as --preview, takes no value and is read with flag();
// the others are read with value().
std::vector<OptionSyntax> requestOptions() {
    return {
        {"family", "FAMILY", {"small", "medium"}, "the size asked for (default small)"},
        {"preview", {}, {}, "ask as the widget gallery does"},
        kindOption("the widget of the bundle to ask (default: the first)"),
    };
}

std::vector<OptionSyntax> entryOptions() {
    return {
        {"family", "FAMILY", {"small", "medium"}, "the size to draw (default small)"},
        {"request",
         "REQUEST",
         {"placeholder", "snapshot", "timeline"},
         "ask the provider for this entry (default timeline)"},
        {"preview", {}, {}, "ask as the widget gallery does"},
        {"snapshot",
         "FILE",
         {},
         "show the snapshot in FILE (widget.json form) instead of asking the provider"},
        {"empty", {}, {}, "show an entry without a snapshot instead of asking the provider"},
        kindOption("the widget of the bundle to draw (default: the first)"),
    };
}

std::vector<OptionSyntax> drawingOptions() {
    return {
        {"scale", "SCALE", {"1", "2", "3"}, "device pixels per point of a PNG (default 2)"},
        {"appearance", "APPEARANCE", {"light", "dark"}, "the desktop's appearance (default dark)"},
        {"rendering-mode",
         "MODE",
         {"full-color", "accented"},
         "how the desktop draws widgets (default full-color)"},
    };
}

// `first` is taken by value and grown, so the caller's own list stays as it was and the same list
// may be passed for both. Order is kept and an option named in both lists appears twice.
std::vector<OptionSyntax> concatenated(std::vector<OptionSyntax> first,
                                       const std::vector<OptionSyntax>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Each test names one value and sends everything else to the other side: what is not dark becomes
// light, and what is not accented becomes full color.
WidgetAppearance widgetAppearance(ui::ColorScheme colorScheme, ui::RenderingMode renderingMode) {
    return WidgetAppearance{
        colorScheme == ui::ColorScheme::dark ? WidgetColorScheme::dark : WidgetColorScheme::light,
        renderingMode == ui::RenderingMode::accented ? WidgetRenderingMode::accented
                                                     : WidgetRenderingMode::fullColor};
}

WidgetAppearance widgetAppearance(const ViewAppearance& appearance) {
    return widgetAppearance(appearance.colorScheme, appearance.renderingMode);
}

DrawingChoice drawingChoice(const ParsedArguments& arguments) {
    // The parser has already refused anything but the listed choices.
    DrawingChoice choice;
    const std::string scale = arguments.value("scale").value_or("2");
    // "1" gives 1, "3" gives 3, and "2" or an absent option gives 2.
    choice.scale = scale == "1" ? 1 : scale == "3" ? 3 : 2;
    // An absent option compares unequal to any string, so leaving out --appearance gives dark, and
    // likewise leaving out --rendering-mode gives full color.
    choice.appearance.colorScheme =
        arguments.value("appearance") == "light" ? ui::ColorScheme::light : ui::ColorScheme::dark;
    choice.appearance.renderingMode = arguments.value("rendering-mode") == "accented"
                                          ? ui::RenderingMode::accented
                                          : ui::RenderingMode::fullColor;
    return choice;
}

}  // namespace widgetkit
