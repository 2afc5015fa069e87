#pragma once

// The options several commands take: their syntax, and what they ask for.

#include <string_view>
#include <vector>

#include "UI/Color.h"
#include "UI/RenderOptions.h"
#include "WidgetKit/Host/Commands/HostArguments.h"
#include "WidgetKit/Protocol/WidgetAppearance.h"

namespace widgetkit {

// --kind KIND; `help` says what the command does with the widget.
OptionSyntax kindOption(std::string_view help);

// The options of the provider's requests: --family small|medium (default small), --preview, --kind.
std::vector<OptionSyntax> requestOptions();

// --kind, --family, and where the entry comes from: --request placeholder|snapshot|timeline
// (default timeline) with --preview, --snapshot FILE, or --empty.
std::vector<OptionSyntax> entryOptions();

// --scale 1|2|3 (default 2), --appearance light|dark (default dark),
// --rendering-mode full-color|accented (default full-color).
std::vector<OptionSyntax> drawingOptions();

// The options' lists one after the other.
std::vector<OptionSyntax> concatenated(std::vector<OptionSyntax> first,
                                       const std::vector<OptionSyntax>& second);

// An appearance in the view layer's terms, as the options and the desktop give it.
struct ViewAppearance {
    ui::ColorScheme colorScheme = ui::ColorScheme::dark;
    ui::RenderingMode renderingMode = ui::RenderingMode::fullColor;
};

// The same as the extension is asked to draw it.
WidgetAppearance widgetAppearance(ui::ColorScheme colorScheme, ui::RenderingMode renderingMode);
WidgetAppearance widgetAppearance(const ViewAppearance& appearance);

// The scale and appearance the drawing options ask for.
struct DrawingChoice {
    double scale = 2;
    ViewAppearance appearance;
};
DrawingChoice drawingChoice(const ParsedArguments& arguments);

}  // namespace widgetkit
