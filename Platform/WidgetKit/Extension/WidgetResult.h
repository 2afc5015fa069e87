#pragma once

// What the extension's steps give back: a value, or why the widget could not give it, as a message
// for the user that the reply carries to the host.

#include <string>
#include <variant>

namespace widgetkit {

struct WidgetFailure {
    std::string message;
};

template <class T>
using WidgetResult = std::variant<T, WidgetFailure>;

}  // namespace widgetkit
