#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>
#include <string>

#include "Support/RenderSampleScene.h"
#include "UI/Bitmap.h"
#include "UI/DisplayList.h"
#include "UI/Renderer.h"

namespace ui::testing_support {

inline std::string describe(const RGBA& c) {
    std::ostringstream out;
    out << "rgba(" << c.red << ", " << c.green << ", " << c.blue << ", " << c.alpha << ")";
    return out.str();
}

// The pixel under the point (x, y) in points, straight alpha.
inline RGBA at(const Bitmap& bitmap, double x, double y) {
    const std::optional<RGBA> pixel = bitmap.pixel(static_cast<int>(std::floor(x * bitmap.scale())),
                                                   static_cast<int>(std::floor(y * bitmap.scale())));
    EXPECT_TRUE(pixel.has_value()) << "(" << x << ", " << y << ") is outside the bitmap";
    return pixel.value_or(RGBA{});
}

// Colour channels only count where there is alpha to carry them.
inline ::testing::AssertionResult near(const RGBA& actual, const RGBA& expected,
                                       double tolerance = 2.5 / 255) {
    const bool alphaOK = std::abs(actual.alpha - expected.alpha) <= tolerance;
    const bool colourOK = expected.alpha == 0 || (std::abs(actual.red - expected.red) <= tolerance * 2 &&
                                                  std::abs(actual.green - expected.green) <= tolerance * 2 &&
                                                  std::abs(actual.blue - expected.blue) <= tolerance * 2);
    if (alphaOK && colourOK) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << describe(actual) << " is not near " << describe(expected);
}

// Every channel, alpha included, within `tolerance`.
inline ::testing::AssertionResult channelsWithin(const RGBA& actual, const RGBA& expected, double tolerance) {
    if (std::abs(actual.red - expected.red) <= tolerance &&
        std::abs(actual.green - expected.green) <= tolerance &&
        std::abs(actual.blue - expected.blue) <= tolerance &&
        std::abs(actual.alpha - expected.alpha) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << describe(actual) << " is not within " << tolerance * 255 << "/255 of " << describe(expected);
}

inline DisplayList canvas(double width, double height) {
    DisplayList list;
    list.size = {width, height};
    return list;
}

inline Bitmap render(const DisplayList& list, double scale = 1, RenderOptions options = {}) {
    options.scale = scale;
    std::optional<Bitmap> bitmap = rasterize(list, options);
    EXPECT_TRUE(bitmap.has_value());
    if (!bitmap) return *Bitmap::transparent(1, 1, scale);
    return *std::move(bitmap);
}

constexpr RGBA kRed{1, 0, 0, 1};
constexpr RGBA kGreen{0, 1, 0, 1};
constexpr RGBA kBlue{0, 0, 1, 1};
constexpr RGBA kWhite{1, 1, 1, 1};
constexpr RGBA kClear{0, 0, 0, 0};

}  // namespace ui::testing_support
