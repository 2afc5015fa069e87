#pragma once

#include "UI/Environment.h"
#include "WidgetKit/WidgetFamily.h"

namespace widgetkit {

// The family of the instance being rendered, as the host installs it (`WidgetFamilyKey`).
inline WidgetFamily widgetFamily(const ui::EnvironmentValues& environment) {
    return environment.get<WidgetFamilyKey>();
}

inline ui::EnvironmentValues withWidgetFamily(const ui::EnvironmentValues& environment, WidgetFamily family) {
    return environment.with<WidgetFamilyKey>(family);
}

}  // namespace widgetkit
