#pragma once

// How the host presents the desktop, as the host asks for it and the extension draws it. Values of the
// protocol's own, so that neither side's view types travel on the wire; the extension turns them into
// its environment's colour scheme and rendering mode.

#include <cstdint>

namespace widgetkit {

enum class WidgetColorScheme : std::uint8_t { light, dark };
enum class WidgetRenderingMode : std::uint8_t { fullColor, accented };

// The desktop's appearance, in which the container background is drawn (the content sets its own
// colour scheme, or inherits this one), and the rendering mode.
struct WidgetAppearance {
    WidgetColorScheme colorScheme = WidgetColorScheme::dark;
    WidgetRenderingMode renderingMode = WidgetRenderingMode::fullColor;

    friend bool operator==(const WidgetAppearance&, const WidgetAppearance&) = default;
};

}  // namespace widgetkit
