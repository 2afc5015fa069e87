#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "UI/Geometry.h"

namespace widgetkit {

// The host's size classes. Every family the platform knows is listed, so a widget can say which it
// does not support.
enum class WidgetFamily : std::uint8_t {
    systemSmall,
    systemMedium,
    systemLarge,
    systemExtraLarge,
    accessoryCircular,
    accessoryRectangular,
    accessoryInline,
};

inline constexpr std::array<WidgetFamily, 7> kAllWidgetFamilies{
    WidgetFamily::systemSmall,      WidgetFamily::systemMedium,      WidgetFamily::systemLarge,
    WidgetFamily::systemExtraLarge, WidgetFamily::accessoryCircular, WidgetFamily::accessoryRectangular,
    WidgetFamily::accessoryInline,
};

// "systemSmall", "accessoryInline", ...: the name the host prints.
std::string_view name(WidgetFamily family);
std::optional<WidgetFamily> widgetFamilyNamed(std::string_view name);
// "small" for systemSmall, "extraLarge" for systemExtraLarge: the name without its "system" or
// "accessory", as the command line and file names call a family.
std::string shortName(WidgetFamily family);

// The size in points at which this host draws a family, absent for families that have no place on
// the desktop (the accessory ones).
std::optional<ui::Size> displaySize(WidgetFamily family);

// The environment key under which the host installs the family of the instance being rendered.
struct WidgetFamilyKey {
    using Value = WidgetFamily;
    static WidgetFamily defaultValue() { return WidgetFamily::systemSmall; }
};

}  // namespace widgetkit
