#pragma once

// The protocol's appearance from the view layer's values, for tests that draw in a container.

#include "UI/Color.h"
#include "UI/RenderOptions.h"
#include "WidgetKit/Protocol/WidgetAppearance.h"

namespace testing_support {

inline widgetkit::WidgetAppearance appearanceOf(ui::ColorScheme scheme, ui::RenderingMode mode) {
    return widgetkit::WidgetAppearance{scheme == ui::ColorScheme::dark ? widgetkit::WidgetColorScheme::dark
                                                                       : widgetkit::WidgetColorScheme::light,
                                       mode == ui::RenderingMode::accented
                                           ? widgetkit::WidgetRenderingMode::accented
                                           : widgetkit::WidgetRenderingMode::fullColor};
}

}  // namespace testing_support
