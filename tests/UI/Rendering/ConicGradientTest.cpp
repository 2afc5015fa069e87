// The conic gradient: where each direction falls along it, and its raster.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "Support/RenderTestSupport.h"
#include "UI/ConicGradient.h"

namespace ui {
namespace {

using namespace testing_support;
using sample::degrees;

TEST(ConicLocation, MapsDirectionsAlongTheSweepAndSplitsTheGapAtItsMiddle) {
    struct Case {
        const char* name;
        double angle, start, end;
        double expected;
    };
    const double turn = 2 * std::numbers::pi;
    const Case cases[] = {
        {"start", 0, 0, degrees(270), 0},
        {"a third of the way", degrees(90), 0, degrees(270), 1.0 / 3},
        {"end", degrees(270), 0, degrees(270), 1},
        {"angles wrap around", degrees(90 - 360), 0, degrees(270), 1.0 / 3},
        {"just past the end takes the end", degrees(300), 0, degrees(270), 1},
        {"just before the start takes the start", degrees(-30), 0, degrees(270), 0},
        {"the gap splits at its middle, end side", degrees(314), 0, degrees(270), 1},
        {"the gap splits at its middle, start side", degrees(316), 0, degrees(270), 0},
        {"sweep not starting at zero", degrees(135), degrees(90), degrees(180), 0.5},
        {"full turn: just after the start", degrees(1), 0, turn, 1.0 / 360},
        {"full turn: just before the end", degrees(-1), 0, turn, 359.0 / 360},
        {"beyond a turn shows the last turn", degrees(72), 0, degrees(432), 432.0 / 432},
        {"beyond a turn: just past the end restarts the last turn", degrees(73), 0, degrees(432), 73.0 / 432},
        {"beyond a turn: just before the end", degrees(71), 0, degrees(432), 431.0 / 432},
        {"negative sweep runs counter-clockwise", degrees(-90), 0, degrees(-180), 0.5},
        {"negative sweep: clockwise of the start is before it", degrees(30), 0, degrees(-180), 0},
        {"empty sweep: the clockwise half takes the end", degrees(90), 0, 0, 1},
        {"empty sweep: the other half takes the start", degrees(270), 0, 0, 0},
    };
    for (const Case& c : cases) {
        const std::optional<double> location = conicLocation(c.angle, c.start, c.end);
        ASSERT_TRUE(location.has_value()) << c.name;
        EXPECT_NEAR(*location, c.expected, 1e-9) << c.name;
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(conicLocation(nan, 0, 1).has_value());
    EXPECT_FALSE(conicLocation(0, 0, std::numeric_limits<double>::infinity()).has_value());
}

TEST(ConicRaster, ColoursPixelsByTheDirectionOfTheirCentresPremultiplied) {
    // Half a turn clockwise from 3 o'clock, from red at half alpha to opaque blue; the raster is
    // in user space (identity map), 21 × 21 pixels around the centre of pixel (10, 10).
    const ConicPaint paint{{10.5, 10.5}, 0, std::numbers::pi, {{0, RGBA{1, 0, 0, 0.5}}, {1, kBlue}}};
    std::vector<std::uint32_t> pixels(21 * 21, 0xDEADBEEF);
    ASSERT_TRUE(rasterizeConic(paint, Affine{}, pixels, 21, 21, 21));
    const auto word = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * 21 + x]; };
    EXPECT_EQ(word(20, 10), 0x80800000u);  // 3 o'clock: red at half, premultiplied
    EXPECT_EQ(word(0, 10), 0xFF0000FFu);   // 9 o'clock: the end
    // 6 o'clock, halfway: red and blue each at half of their straight-alpha mix of 0.75.
    const std::uint32_t bottom = word(10, 20);
    EXPECT_EQ(bottom >> 24, 191u);
    EXPECT_NEAR(static_cast<double>((bottom >> 16) & 0xFF), 0.5 * 0.75 * 255, 1);
    EXPECT_NEAR(static_cast<double>(bottom & 0xFF), 0.5 * 0.75 * 255, 1);
    // The upper half is the gap: its first half (just past 9 o'clock) follows the end.
    EXPECT_EQ(word(2, 6), 0xFF0000FFu);
    EXPECT_EQ(word(18, 6), 0x80800000u);

    EXPECT_FALSE(rasterizeConic(paint, Affine{0, 0, 0, 0, 0, 0}, pixels, 21, 21, 21));
    EXPECT_FALSE(rasterizeConic(ConicPaint{{0, 0}, 0, 1, {}}, Affine{}, pixels, 21, 21, 21));
    EXPECT_FALSE(rasterizeConic(paint, Affine{}, pixels, 22, 21, 22));  // buffer too small
}

}  // namespace
}  // namespace ui
