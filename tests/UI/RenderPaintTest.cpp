// Fills, strokes, gradients and the transform, clip and opacity stacks of the Cairo renderer,
// probed pixel by pixel on small hand-built display lists.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "tests/UI/RenderTestSupport.h"

namespace ui {
namespace {

using namespace testing_support;
using sample::rectangle;

TEST(RenderPaint, LinearGradientHasItsStopColoursAtItsEnds) {
    DisplayList list = canvas(100, 20);
    // Stops inside the axis: before the first and after the last the end colours continue.
    list.commands.emplace_back(
        FillCommand{rectangle({0, 0, 100, 20}), LinearPaint{{0, 0}, {100, 0}, {{0.2, red}, {0.8, blue}}}});
    const Bitmap bitmap = render(list, 2);
    EXPECT_TRUE(near(at(bitmap, 0.2, 10), red));
    EXPECT_TRUE(near(at(bitmap, 19.5, 10), red, 6.0 / 255));
    EXPECT_TRUE(near(at(bitmap, 80.5, 10), blue, 6.0 / 255));
    EXPECT_TRUE(near(at(bitmap, 99.8, 10), blue));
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
    for (const Case& c : {Case{"clear outside", clear}, Case{"opaque outside", blue}}) {
        SCOPED_TRACE(c.name);
        DisplayList list = canvas(100, 100);
        list.commands.emplace_back(
            FillCommand{rectangle({0, 0, 100, 100}), RadialPaint{{50, 50}, 0, 30, {{0, red}, {1, c.outer}}}});
        const Bitmap bitmap = render(list, 2);
        EXPECT_TRUE(near(at(bitmap, 50, 50), red, 0.03));
        EXPECT_TRUE(near(at(bitmap, 50 + 31, 50), c.outer));
        EXPECT_TRUE(near(at(bitmap, 1, 1), c.outer));
        EXPECT_TRUE(near(at(bitmap, 99, 50), c.outer));
        EXPECT_NEAR(at(bitmap, 50, 50 + 15).alpha, (1 + c.outer.alpha) / 2, 0.03);
    }
}

TEST(RenderPaint, ClipLimitsDrawingUntilItIsPopped) {
    DisplayList list = canvas(100, 100);
    list.commands.emplace_back(PushClip{rectangle({0, 0, 50, 100})});
    list.commands.emplace_back(FillCommand{rectangle({0, 0, 100, 50}), red});
    list.commands.emplace_back(PopClip{});
    list.commands.emplace_back(FillCommand{rectangle({0, 50, 100, 50}), blue});
    const Bitmap bitmap = render(list);
    EXPECT_TRUE(near(at(bitmap, 25, 25), red));
    EXPECT_TRUE(near(at(bitmap, 75, 25), clear));
    EXPECT_TRUE(near(at(bitmap, 75, 75), blue));
}

TEST(RenderPaint, OpacityAppliesToTheGroupAsAWhole) {
    DisplayList list = canvas(100, 100);
    list.commands.emplace_back(PushOpacity{0.5});
    list.commands.emplace_back(FillCommand{rectangle({0, 0, 60, 100}), red});
    list.commands.emplace_back(FillCommand{rectangle({40, 0, 60, 100}), blue});
    list.commands.emplace_back(PopOpacity{});
    const Bitmap bitmap = render(list);
    // Where the two overlap the group shows blue at half, not a blend of two half-alphas.
    EXPECT_TRUE(near(at(bitmap, 20, 50), RGBA{1, 0, 0, 0.5}));
    EXPECT_TRUE(near(at(bitmap, 50, 50), RGBA{0, 0, 1, 0.5}));
    EXPECT_TRUE(near(at(bitmap, 80, 50), RGBA{0, 0, 1, 0.5}));
}

TEST(RenderPaint, NestedOpacitiesMultiplyEvenBeyondTheGroupLimit) {
    DisplayList list = canvas(10, 10);
    // 24 levels of 0.9: more than get groups of their own.
    for (int i = 0; i < 24; ++i) list.commands.emplace_back(PushOpacity{0.9});
    list.commands.emplace_back(FillCommand{rectangle({0, 0, 10, 10}), red});
    for (int i = 0; i < 24; ++i) list.commands.emplace_back(PopOpacity{});
    EXPECT_NEAR(at(render(list), 5, 5).alpha, std::pow(0.9, 24), 3.0 / 255);
}

TEST(RenderPaint, TransformsConcatenateAndPop) {
    DisplayList list = canvas(100, 100);
    list.commands.emplace_back(PushTransform{Affine::translation(50, 0)});
    list.commands.emplace_back(PushTransform{Affine{2, 0, 0, 2, 0, 0}});
    list.commands.emplace_back(FillCommand{rectangle({0, 0, 10, 10}), red});  // lands at 50...70
    list.commands.emplace_back(PopTransform{});
    list.commands.emplace_back(FillCommand{rectangle({0, 50, 10, 10}), green});  // translated only
    list.commands.emplace_back(PopTransform{});
    list.commands.emplace_back(FillCommand{rectangle({0, 80, 10, 10}), blue});
    const Bitmap bitmap = render(list);
    EXPECT_TRUE(near(at(bitmap, 65, 15), red));
    EXPECT_TRUE(near(at(bitmap, 45, 5), clear));
    EXPECT_TRUE(near(at(bitmap, 55, 55), green));
    EXPECT_TRUE(near(at(bitmap, 65, 55), clear));
    EXPECT_TRUE(near(at(bitmap, 5, 85), blue));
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
        list.commands.emplace_back(StrokeCommand{line, c.style, red});
        const Bitmap bitmap = render(list, 2);
        EXPECT_EQ(at(bitmap, c.x, 10).alpha > 0.5, c.drawn);
    }
    // The round cap is a half disc: off the axis near its tip it leaves the corner empty.
    DisplayList list = canvas(100, 20);
    Path line;
    line.moveTo({20, 10});
    line.lineTo({80, 10});
    list.commands.emplace_back(StrokeCommand{line, {10, LineCap::round}, red});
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
            StrokeCommand{corner, StrokeStyle{10, LineCap::butt, c.join, c.miterLimit}, red});
        EXPECT_EQ(at(render(list, 2), 54.5, 45.5).alpha > 0.5, c.cornerDrawn) << static_cast<int>(c.join);
    }
}

TEST(RenderPaint, ScaleMultipliesThePixelSize) {
    for (const double scale : {1.0, 2.0, 3.0}) {
        DisplayList list = canvas(170, 170);
        list.commands.emplace_back(FillCommand{rectangle({10, 10, 20, 20}), red});
        const Bitmap bitmap = render(list, scale);
        EXPECT_EQ(bitmap.width(), static_cast<int>(170 * scale));
        EXPECT_EQ(bitmap.height(), static_cast<int>(170 * scale));
        EXPECT_EQ(bitmap.scale(), scale);
        // The same point in points is drawn at every scale, with the edge at 10 × scale pixels.
        EXPECT_TRUE(near(at(bitmap, 20, 20), red));
        EXPECT_EQ(bitmap.pixel(static_cast<int>(10 * scale) - 1, static_cast<int>(20 * scale))->alpha, 0);
        EXPECT_EQ(bitmap.pixel(static_cast<int>(10 * scale), static_cast<int>(20 * scale))->alpha, 1);
    }
    DisplayList list = canvas(364, 170);
    EXPECT_FALSE(rasterize(list, RenderOptions{.scale = 0}).has_value());
    EXPECT_FALSE(
        rasterize(list, RenderOptions{.scale = std::numeric_limits<double>::quiet_NaN()}).has_value());
    EXPECT_FALSE(rasterize(canvas(0, 170), RenderOptions{}).has_value());
    EXPECT_FALSE(rasterize(canvas(1e9, 170), RenderOptions{}).has_value());
}

TEST(RenderPaint, MalformedCommandsDrawNothingAndSpoilNothingElse) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Path nanPath = rectangle({0, 0, 10, 10});
    nanPath.elements[1].points[0].x = nan;
    struct Case {
        const char* name;
        std::vector<DisplayCommand> commands;
    };
    const std::vector<Case> cases = {
        {"non-finite path", {FillCommand{nanPath, red}}},
        {"non-finite colour", {FillCommand{rectangle({0, 0, 50, 50}), RGBA{nan, 0, 0, nan}}}},
        {"negative radius",
         {FillCommand{rectangle({0, 0, 50, 50}), RadialPaint{{5, 5}, -1, 10, {{0, red}, {1, red}}}}}},
        {"infinite gradient axis",
         {FillCommand{rectangle({0, 0, 50, 50}), LinearPaint{{0, 0}, {inf, 0}, {{0, red}}}}}},
        {"gradient without stops",
         {FillCommand{rectangle({0, 0, 50, 50}), LinearPaint{{0, 0}, {10, 0}, {}}}}},
        {"conic with non-finite angle",
         {FillCommand{rectangle({0, 0, 50, 50}), ConicPaint{{5, 5}, 0, nan, {{0, red}}}}}},
        {"zero-width stroke", {StrokeCommand{rectangle({0, 0, 10, 10}), StrokeStyle{0}, red}}},
        {"singular transform",
         {PushTransform{Affine{0, 0, 0, 0, 0, 0}}, FillCommand{rectangle({0, 0, 50, 50}), red},
          PopTransform{}}},
        {"non-finite transform",
         {PushTransform{Affine{nan, 0, 0, 1, 0, 0}}, FillCommand{rectangle({0, 0, 50, 50}), red},
          PopTransform{}}},
        {"unbalanced pops", {PopTransform{}, PopClip{}, PopOpacity{}, EndGroup{}}},
        {"zero opacity", {PushOpacity{0}, FillCommand{rectangle({0, 0, 50, 50}), red}, PopOpacity{}}},
        {"non-finite clip clips everything",
         {PushClip{nanPath}, FillCommand{rectangle({0, 0, 50, 50}), red}, PopClip{}}},
        {"text of invalid UTF-8 and huge size",
         {TextCommand{
              std::string("\xff\xfe\0 bad", 7), ResolvedFont{"DejaVu Sans", 400, 12}, {0, 40}, {}, red},
          TextCommand{"big", ResolvedFont{"DejaVu Sans", 400, 1e9}, {0, 40}, {}, red}}},
        {"link outside PDF", {LinkRegion{{0, 0, 50, 50}, "x://'"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayList list = canvas(100, 100);
        list.commands = c.commands;
        // Mis-nested states close cleanly, and the next command still draws where it should.
        list.commands.emplace_back(FillCommand{rectangle({60, 60, 40, 40}), blue});
        const Bitmap bitmap = render(list);
        EXPECT_TRUE(near(at(bitmap, 80, 80), blue));
        EXPECT_TRUE(near(at(bitmap, 5, 5), clear));
    }
}

TEST(RenderPaint, MisnestedPopsCloseWhatWasOpenedInside) {
    DisplayList list = canvas(100, 100);
    list.commands.emplace_back(PushClip{rectangle({0, 0, 50, 100})});
    list.commands.emplace_back(PushOpacity{0.5});
    list.commands.emplace_back(FillCommand{rectangle({0, 0, 100, 50}), red});
    list.commands.emplace_back(PopClip{});  // closes the opacity group too
    list.commands.emplace_back(FillCommand{rectangle({0, 50, 100, 50}), blue});
    list.commands.emplace_back(PopOpacity{});  // nothing left to close
    const Bitmap bitmap = render(list);
    EXPECT_TRUE(near(at(bitmap, 25, 25), RGBA{1, 0, 0, 0.5}));
    EXPECT_TRUE(near(at(bitmap, 75, 25), clear));
    EXPECT_TRUE(near(at(bitmap, 75, 75), blue));
}

}  // namespace
}  // namespace ui
