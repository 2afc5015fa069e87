#pragma once

// Helpers for the view tests: what a layout drew, and points compared with a tolerance.

#include <cmath>
#include <variant>
#include <vector>

#include "UI/Views.h"

namespace ui::testing {

// Every command of one kind in the display list, in drawing order.
template <class Command>
std::vector<Command> commandsOf(const LayoutResult& result) {
    std::vector<Command> found;
    for (const DisplayCommand& command : result.displayList.commands) {
        if (const auto* c = std::get_if<Command>(&command)) found.push_back(*c);
    }
    return found;
}

inline bool near(Point a, Point b, double tolerance = 1e-6) {
    return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance;
}

// A view of a fixed size.
inline AnyView box(double width, double height) {
    return Rectangle().frame(width, height);
}

}  // namespace ui::testing
