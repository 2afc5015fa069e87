#pragma once

#include <optional>
#include <string>

#include "WidgetKit/Host/Desktop/DesktopModule.h"

namespace widgetkit {

// `show` on the desktop: GTK started, one window per setup window (at the monitor's scale and the
// desktop's colour scheme unless the setup fixes them, followed as they change; a click opens the
// link under it), and the desktop loop with them until it ends. Why not, when no display opens.
std::optional<std::string> showOnDesktop(const DesktopShowSetup& setup, const DesktopShowHandlers& handlers);

}  // namespace widgetkit
