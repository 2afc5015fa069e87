#include "WidgetKit/WidgetFamily.h"

#include <cctype>

#include "Foundation/Unreachable.h"

namespace widgetkit {

std::string_view name(WidgetFamily family) {
    switch (family) {
        case WidgetFamily::systemSmall:
            return "systemSmall";
        case WidgetFamily::systemMedium:
            return "systemMedium";
        case WidgetFamily::systemLarge:
            return "systemLarge";
        case WidgetFamily::systemExtraLarge:
            return "systemExtraLarge";
        case WidgetFamily::accessoryCircular:
            return "accessoryCircular";
        case WidgetFamily::accessoryRectangular:
            return "accessoryRectangular";
        case WidgetFamily::accessoryInline:
            return "accessoryInline";
    }
    foundation::unreachable("a widget family without a name");
}

std::optional<WidgetFamily> widgetFamilyNamed(std::string_view text) {
    for (const WidgetFamily family : kAllWidgetFamilies) {
        if (name(family) == text) {
            return family;
        }
    }
    return std::nullopt;
}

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

std::optional<ui::Size> displaySize(WidgetFamily family) {
    // Desktop sizes on one grid: two small widgets and the 24 pt gap between them make a medium
    // one's width, two mediums stacked with that gap a large one, two large side by side an extra large.
    switch (family) {
        case WidgetFamily::systemSmall:
            return ui::Size{170, 170};
        case WidgetFamily::systemMedium:
            return ui::Size{364, 170};
        case WidgetFamily::systemLarge:
            return ui::Size{364, 364};
        case WidgetFamily::systemExtraLarge:
            return ui::Size{752, 364};
        case WidgetFamily::accessoryCircular:
        case WidgetFamily::accessoryRectangular:
        case WidgetFamily::accessoryInline:
            return std::nullopt;
    }
    foundation::unreachable("a widget family without a size");
}

}  // namespace widgetkit
