#pragma once

#include "UI/Environment.h"
#include "UI/RenderOptions.h"
#include "WidgetKit/WidgetFamily.h"

namespace widgetkit {

// The rendering mode the host draws an instance in, installed in its environment
// (`widgetRenderingMode`) so a view can adapt to it.
struct WidgetRenderingModeKey {
    using Value = ui::RenderingMode;
    static Value defaultValue() { return ui::RenderingMode::fullColor; }
};

// The family of the instance being rendered, as the host installs it (`WidgetFamilyKey`).
inline WidgetFamily widgetFamily(const ui::EnvironmentValues& environment) {
    return environment.get<WidgetFamilyKey>();
}

inline ui::EnvironmentValues withWidgetFamily(const ui::EnvironmentValues& environment, WidgetFamily family) {
    return environment.with<WidgetFamilyKey>(family);
}

}  // namespace widgetkit
