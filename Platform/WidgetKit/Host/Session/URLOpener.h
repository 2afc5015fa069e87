#pragma once

#include <optional>
#include <string>

namespace widgetkit {

// Hands `url` to the desktop's default application for its scheme, as one argument of that
// application's command (never through a shell). Absent when the application was started, else why
// not: "no application opens 'vexlamac:' links", an invalid URL, or the launch's own error.
std::optional<std::string> openURL(const std::string& url);

}  // namespace widgetkit
