// Paints on fills and strokes, probed pixel by pixel on small hand-built display lists: gradients,
// stroke styles, and the conic gradient of the health ring drawn under a −90° rotation.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Support/RenderTestSupport.h"

namespace ui {
namespace {

using namespace testing_support;
using sample::degrees;
using sample::rectangle;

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

TEST(RenderPaint, LinearGradientHasItsStopColoursAtItsEnds) {
    DisplayList list = canvas(100, 20);
    // Stops inside the axis: before the first and after the last the end colours continue.
    list.commands.emplace_back(
        FillCommand{rectangle({0, 0, 100, 20}), LinearPaint{{0, 0}, {100, 0}, {{0.2, kRed}, {0.8, kBlue}}}});
    const Bitmap bitmap = render(list, 2);
    EXPECT_TRUE(near(at(bitmap, 0.2, 10), kRed));
    EXPECT_TRUE(near(at(bitmap, 19.5, 10), kRed, 6.0 / 255));
    EXPECT_TRUE(near(at(bitmap, 80.5, 10), kBlue, 6.0 / 255));
    EXPECT_TRUE(near(at(bitmap, 99.8, 10), kBlue));
    const RGBA middle = at(bitmap, 50, 10);
    EXPECT_NEAR(middle.red, 0.5, 0.03);
    EXPECT_NEAR(middle.blue, 0.5, 0.03);
}

TEST(RenderPaint, RadialGradientIsItsFirstColourAtTheCentreAndItsLastBeyond) {
    struct Case {
        const char* name;
        RGBA outer;
    };
    // A clear outer colour takes the bounding-square shortcut; an opaque one must pad everywhere.
    for (const Case& c : {Case{"clear outside", kClear}, Case{"opaque outside", kBlue}}) {
        SCOPED_TRACE(c.name);
        DisplayList list = canvas(100, 100);
        list.commands.emplace_back(FillCommand{rectangle({0, 0, 100, 100}),
                                               RadialPaint{{50, 50}, 0, 30, {{0, kRed}, {1, c.outer}}}});
        const Bitmap bitmap = render(list, 2);
        EXPECT_TRUE(near(at(bitmap, 50, 50), kRed, 0.03));
        EXPECT_TRUE(near(at(bitmap, 50 + 31, 50), c.outer));
        EXPECT_TRUE(near(at(bitmap, 1, 1), c.outer));
        EXPECT_TRUE(near(at(bitmap, 99, 50), c.outer));
        EXPECT_NEAR(at(bitmap, 50, 50 + 15).alpha, (1 + c.outer.alpha) / 2, 0.03);
    }
}

TEST(RenderPaint, StrokeStyleShapesTheLine) {
    struct Case {
        const char* name;
        StrokeStyle style;
        double x;  // probed on the line's axis at y = 10
        bool drawn;
    };
    // The line runs from x = 20 to x = 80, 10 wide.
    const Case cases[] = {
        {"butt cap stops at the end", {10, LineCap::butt}, 83, false},
        {"square cap extends half the width", {10, LineCap::square}, 83, true},
        {"round cap extends on the axis", {10, LineCap::round}, 84, true},
        {"dash on", {10, LineCap::butt, LineJoin::miter, 10, {10, 10}}, 25, true},
        {"dash off", {10, LineCap::butt, LineJoin::miter, 10, {10, 10}}, 35, false},
        {"dash phase shifts the pattern", {10, LineCap::butt, LineJoin::miter, 10, {10, 10}, 10}, 25, false},
        {"negative dash draws solid", {10, LineCap::butt, LineJoin::miter, 10, {-1, 4}}, 35, true},
        {"all-zero dash draws solid", {10, LineCap::butt, LineJoin::miter, 10, {0, 0}}, 35, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayList list = canvas(100, 20);
        Path line;
        line.moveTo({20, 10});
        line.lineTo({80, 10});
        list.commands.emplace_back(StrokeCommand{line, c.style, kRed});
        const Bitmap bitmap = render(list, 2);
        EXPECT_EQ(at(bitmap, c.x, 10).alpha > 0.5, c.drawn);
    }
    // The round cap is a half disc: off the axis near its tip it leaves the corner empty.
    DisplayList list = canvas(100, 20);
    Path line;
    line.moveTo({20, 10});
    line.lineTo({80, 10});
    list.commands.emplace_back(StrokeCommand{line, {10, LineCap::round}, kRed});
    EXPECT_EQ(at(render(list, 2), 84, 14).alpha, 0);
}

TEST(RenderPaint, JoinsShapeTheCorner) {
    struct Case {
        LineJoin join;
        double miterLimit;
        bool cornerDrawn;
    };
    // A right angle at (50, 50): the miter tip reaches (55, 45); bevel and round leave it empty.
    for (const Case& c : {Case{LineJoin::miter, 10, true}, Case{LineJoin::miter, 1, false},
                          Case{LineJoin::bevel, 10, false}, Case{LineJoin::round, 10, false}}) {
        DisplayList list = canvas(100, 100);
        Path corner;
        corner.moveTo({10, 50});
        corner.lineTo({50, 50});
        corner.lineTo({50, 90});
        list.commands.emplace_back(
            StrokeCommand{corner, StrokeStyle{10, LineCap::butt, c.join, c.miterLimit}, kRed});
        EXPECT_EQ(at(render(list, 2), 54.5, 45.5).alpha > 0.5, c.cornerDrawn) << static_cast<int>(c.join);
    }
}

TEST(RenderConic, RingArcRunsFromHalfToFullOpacityClockwiseFromTwelve) {
    const RGBA ring{0.19, 0.82, 0.35, 1};
    const Bitmap bitmap = render(ringArc(270, {{0, sample::withAlpha(ring, 0.5)}, {1, ring}}), 2);
    EXPECT_TRUE(near(onRing(bitmap, 2), sample::withAlpha(ring, 0.5), 0.02));
    EXPECT_TRUE(near(onRing(bitmap, 135), sample::withAlpha(ring, 0.75), 0.02));
    EXPECT_TRUE(near(onRing(bitmap, 268), ring, 0.02));
    // The uncovered quarter is untouched, inside and outside the ring too.
    EXPECT_TRUE(near(onRing(bitmap, 315), kClear));
    EXPECT_TRUE(near(at(bitmap, 50, 50), kClear));
    EXPECT_TRUE(near(at(bitmap, 1, 1), kClear));
}

TEST(RenderConic, RoundCapsReachBeyondTheEndsInTheNearestEndColour) {
    const Bitmap bitmap = render(ringArc(270, {{0, kRed}, {1, kBlue}}), 2);
    // The caps (radius 5) reach about 7° beyond each end along the centre line.
    EXPECT_TRUE(near(onRing(bitmap, -4), kRed));
    EXPECT_TRUE(near(onRing(bitmap, 274), kBlue));
    EXPECT_TRUE(near(onRing(bitmap, -9), kClear));
    EXPECT_TRUE(near(onRing(bitmap, 279), kClear));
}

TEST(RenderConic, FullRingMeetsItsStartAtTwelve) {
    Path circle = sample::circle({50, 50}, 40);
    DisplayList list = canvas(100, 100);
    list.commands.emplace_back(PushTransform{sample::rotation(degrees(-90), {50, 50})});
    list.commands.emplace_back(StrokeCommand{circle, StrokeStyle{10},
                                             ConicPaint{{50, 50}, 0, degrees(360), {{0, kRed}, {1, kBlue}}}});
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
                                             ConicPaint{{50, 50}, 0, degrees(180), {{0, kRed}, {1, kBlue}}}});
    DisplayList scaled = canvas(100, 100);
    scaled.commands.emplace_back(PushTransform{Affine{2, 0, 0, 2, 10, 10}});
    scaled.commands.emplace_back(FillCommand{sample::rectangle({-5, -5, 50, 50}),
                                             ConicPaint{{20, 20}, 0, degrees(180), {{0, kRed}, {1, kBlue}}}});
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
    EXPECT_TRUE(near(at(c, 50, 10), kClear));
}

}  // namespace
}  // namespace ui
