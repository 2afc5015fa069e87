// The conic gradient: where each direction falls along it, its raster, and the ring arc drawn
// with it under a −90° rotation, as the health ring draws it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "UI/ConicGradient.h"
#include "tests/UI/RenderTestSupport.h"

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
    const ConicPaint paint{{10.5, 10.5}, 0, std::numbers::pi, {{0, RGBA{1, 0, 0, 0.5}}, {1, blue}}};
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

// A ring arc as the health ring draws it: outline from 3 o'clock clockwise, then rotated by −90°
// about the centre so that it starts at 12 o'clock.
DisplayList ringArc(double sweepDegrees, const std::vector<GradientStop>& stops) {
    DisplayList list = canvas(100, 100);
    const Point center{50, 50};
    const double end = degrees(sweepDegrees);
    list.commands.emplace_back(PushTransform{sample::rotation(degrees(-90), center)});
    list.commands.emplace_back(StrokeCommand{sample::arc(center, 40, 0, end), StrokeStyle{10, LineCap::round},
                                             ConicPaint{center, 0, end, stops}});
    list.commands.emplace_back(PopTransform{});
    return list;
}

// The pixel on the ring's centre line at a screen angle in degrees clockwise from 12 o'clock.
RGBA onRing(const Bitmap& bitmap, double clockDegrees, double radius = 40) {
    const double a = degrees(clockDegrees - 90);
    return at(bitmap, 50 + radius * std::cos(a), 50 + radius * std::sin(a));
}

TEST(RenderConic, RingArcRunsFromHalfToFullOpacityClockwiseFromTwelve) {
    const RGBA ring{0.19, 0.82, 0.35, 1};
    const Bitmap bitmap = render(ringArc(270, {{0, sample::withAlpha(ring, 0.5)}, {1, ring}}), 2);
    EXPECT_TRUE(near(onRing(bitmap, 2), sample::withAlpha(ring, 0.5), 0.02));
    EXPECT_TRUE(near(onRing(bitmap, 135), sample::withAlpha(ring, 0.75), 0.02));
    EXPECT_TRUE(near(onRing(bitmap, 268), ring, 0.02));
    // The uncovered quarter is untouched, inside and outside the ring too.
    EXPECT_TRUE(near(onRing(bitmap, 315), clear));
    EXPECT_TRUE(near(at(bitmap, 50, 50), clear));
    EXPECT_TRUE(near(at(bitmap, 1, 1), clear));
}

TEST(RenderConic, RoundCapsReachBeyondTheEndsInTheNearestEndColour) {
    const Bitmap bitmap = render(ringArc(270, {{0, red}, {1, blue}}), 2);
    // The caps (radius 5) reach about 7° beyond each end along the centre line.
    EXPECT_TRUE(near(onRing(bitmap, -4), red));
    EXPECT_TRUE(near(onRing(bitmap, 274), blue));
    EXPECT_TRUE(near(onRing(bitmap, -9), clear));
    EXPECT_TRUE(near(onRing(bitmap, 279), clear));
}

TEST(RenderConic, FullRingMeetsItsStartAtTwelve) {
    Path circle = sample::circle({50, 50}, 40);
    DisplayList list = canvas(100, 100);
    list.commands.emplace_back(PushTransform{sample::rotation(degrees(-90), {50, 50})});
    list.commands.emplace_back(
        StrokeCommand{circle, StrokeStyle{10}, ConicPaint{{50, 50}, 0, degrees(360), {{0, red}, {1, blue}}}});
    list.commands.emplace_back(PopTransform{});
    const Bitmap bitmap = render(list, 2);
    EXPECT_TRUE(near(onRing(bitmap, 1), RGBA{1 - 1.0 / 360, 0, 1.0 / 360, 1}, 0.02));
    EXPECT_TRUE(near(onRing(bitmap, 359), RGBA{1.0 / 360, 0, 1 - 1.0 / 360, 1}, 0.02));
    EXPECT_TRUE(near(onRing(bitmap, 180), RGBA{0.5, 0, 0.5, 1}, 0.02));
}

TEST(RenderConic, FollowsTransformsOfAnyKind) {
    // The same gradient drawn in a user space scaled by 2 and shifted lands on the same pixels.
    DisplayList direct = canvas(100, 100);
    direct.commands.emplace_back(FillCommand{sample::rectangle({0, 0, 100, 100}),
                                             ConicPaint{{50, 50}, 0, degrees(180), {{0, red}, {1, blue}}}});
    DisplayList scaled = canvas(100, 100);
    scaled.commands.emplace_back(PushTransform{Affine{2, 0, 0, 2, 10, 10}});
    scaled.commands.emplace_back(FillCommand{sample::rectangle({-5, -5, 50, 50}),
                                             ConicPaint{{20, 20}, 0, degrees(180), {{0, red}, {1, blue}}}});
    scaled.commands.emplace_back(PopTransform{});
    const Bitmap a = render(direct, 2);
    const Bitmap b = render(scaled, 2);
    for (const Point p :
         {Point{90, 50}, Point{50, 90}, Point{10, 52}, Point{80, 80}, Point{20, 10}, Point{80, 10}}) {
        EXPECT_TRUE(near(at(a, p.x, p.y), at(b, p.x, p.y), 1.5 / 255)) << p.x << ", " << p.y;
    }
    // The clip limits the raster, not the colours.
    DisplayList clipped = direct;
    clipped.commands.insert(clipped.commands.begin(), PushClip{sample::rectangle({0, 50, 100, 50})});
    clipped.commands.emplace_back(PopClip{});
    const Bitmap c = render(clipped, 2);
    EXPECT_TRUE(near(at(c, 50, 90), at(a, 50, 90), 1.5 / 255));
    EXPECT_TRUE(near(at(c, 50, 10), clear));
}

}  // namespace
}  // namespace ui
