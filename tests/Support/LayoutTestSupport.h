#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "UI/FixedWidthTextMeasurer.h"
#include "UI/Views.h"

namespace ui::testing {

// Layout with the fixed-width measurer: at 20 pt every glyph is 10 wide, lines are 20 high and
// the baseline sits 16 below the top of a line.
inline LayoutResult layOut(const AnyView& view, Size size, const EnvironmentValues& environment = {}) {
    const FixedWidthTextMeasurer measurer;
    return layout(view, size, environment, measurer);
}

inline const LayoutNode& only(const LayoutResult& result, const std::string& type) {
    const std::vector<const LayoutNode*> nodes = result.find(type);
    if (nodes.size() != 1) {
        ADD_FAILURE() << "expected one " << type << ", found " << nodes.size() << "\n" << result.dumpJSON();
        static const LayoutNode none;
        return nodes.empty() ? none : *nodes.front();
    }
    return *nodes.front();
}

inline const LayoutNode& nth(const LayoutResult& result, const std::string& type, std::size_t index) {
    const std::vector<const LayoutNode*> nodes = result.find(type);
    if (index >= nodes.size()) {
        ADD_FAILURE() << "no " << type << " #" << index << "\n" << result.dumpJSON();
        static const LayoutNode none;
        return none;
    }
    return *nodes[index];
}

inline ::testing::AssertionResult framesEqual(const Rect& actual, const Rect& expected,
                                              double tolerance = 1e-6) {
    if (std::abs(actual.x - expected.x) <= tolerance && std::abs(actual.y - expected.y) <= tolerance &&
        std::abs(actual.width - expected.width) <= tolerance &&
        std::abs(actual.height - expected.height) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "frame [" << actual.x << ", " << actual.y << ", " << actual.width << ", " << actual.height
           << "], expected [" << expected.x << ", " << expected.y << ", " << expected.width << ", "
           << expected.height << "]";
}

inline Font points(double size) {
    return Font::system(size);
}

}  // namespace ui::testing
