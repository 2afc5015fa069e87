// The Cairo painter as a whole: the pixel size at each scale, and malformed commands that draw
// nothing and spoil nothing else.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "Support/RenderTestSupport.h"

namespace ui {
namespace {

using namespace testing_support;
using sample::rectangle;

// Width and height in pixels are the size in points times the scale, so the 170-point canvas gives
// 170, 340 and 510 pixels a side. A size or scale from which no bitmap can be made yields an empty
// result instead.
TEST(RenderPaint, ScaleMultipliesThePixelSize) {
    for (const double scale : {1.0, 2.0, 3.0}) {
        DisplayList list = canvas(170, 170);
        list.commands.emplace_back(FillCommand{rectangle({10, 10, 20, 20}), kRed});
        const Bitmap bitmap = render(list, scale);
        EXPECT_EQ(bitmap.width(), static_cast<int>(170 * scale));
        EXPECT_EQ(bitmap.height(), static_cast<int>(170 * scale));
        EXPECT_EQ(bitmap.scale(), scale);
        // The same point in points is drawn at every scale, with the edge at 10 × scale pixels.
        EXPECT_TRUE(near(at(bitmap, 20, 20), kRed));
        // The edge falls exactly between two pixels, so antialiasing leaves no partial alpha and
        // both values can be compared exactly. At scale 3, pixel 29 is clear and pixel 30 opaque;
        // row 60 runs through the square, which covers rows 30 to 89.
        EXPECT_EQ(bitmap.pixel(static_cast<int>(10 * scale) - 1, static_cast<int>(20 * scale))->alpha, 0);
        EXPECT_EQ(bitmap.pixel(static_cast<int>(10 * scale), static_cast<int>(20 * scale))->alpha, 1);
    }
    DisplayList list = canvas(364, 170);
    EXPECT_FALSE(rasterize(list, RenderOptions{.scale = 0}).has_value());
    EXPECT_FALSE(
        rasterize(list, RenderOptions{.scale = std::numeric_limits<double>::quiet_NaN()}).has_value());
    EXPECT_FALSE(rasterize(canvas(0, 170), RenderOptions{}).has_value());
    // At one pixel per point and four bytes per pixel a single row would already need about 4 GB,
    // so the size has to be refused, not attempted.
    EXPECT_FALSE(rasterize(canvas(1e9, 170), RenderOptions{}).has_value());
}

TEST(RenderPaint, MalformedCommandsDrawNothingAndSpoilNothingElse) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Path nanPath = rectangle({0, 0, 10, 10});
    // One NaN coordinate spoils an otherwise valid 10 by 10 square. The same path serves below as
    // a fill and as a clip.
    nanPath.elements[1].points[0].x = nan;
    struct Case {
        const char* name;
        std::vector<DisplayCommand> commands;
    };
    // A bad clip has to hide what follows it: if it were merely ignored, the red fill inside it
    // would show at (5, 5). The text case passes the length 7 because the string holds a NUL byte,
    // at which a plain C string would end.
    const std::vector<Case> cases = {
        {"non-finite path", {FillCommand{nanPath, kRed}}},
        {"non-finite colour", {FillCommand{rectangle({0, 0, 50, 50}), RGBA{nan, 0, 0, nan}}}},
        {"negative radius",
         {FillCommand{rectangle({0, 0, 50, 50}), RadialPaint{{5, 5}, -1, 10, {{0, kRed}, {1, kRed}}}}}},
        {"infinite gradient axis",
         {FillCommand{rectangle({0, 0, 50, 50}), LinearPaint{{0, 0}, {inf, 0}, {{0, kRed}}}}}},
        {"gradient without stops",
         {FillCommand{rectangle({0, 0, 50, 50}), LinearPaint{{0, 0}, {10, 0}, {}}}}},
        {"conic with non-finite angle",
         {FillCommand{rectangle({0, 0, 50, 50}), ConicPaint{{5, 5}, 0, nan, {{0, kRed}}}}}},
        {"zero-width stroke", {StrokeCommand{rectangle({0, 0, 10, 10}), StrokeStyle{0}, kRed}}},
        {"singular transform",
         {PushTransform{Affine{0, 0, 0, 0, 0, 0}}, FillCommand{rectangle({0, 0, 50, 50}), kRed},
          PopTransform{}}},
        {"non-finite transform",
         {PushTransform{Affine{nan, 0, 0, 1, 0, 0}}, FillCommand{rectangle({0, 0, 50, 50}), kRed},
          PopTransform{}}},
        {"unbalanced pops", {PopTransform{}, PopClip{}, PopOpacity{}, EndGroup{}}},
        {"zero opacity", {PushOpacity{0}, FillCommand{rectangle({0, 0, 50, 50}), kRed}, PopOpacity{}}},
        {"non-finite clip clips everything",
         {PushClip{nanPath}, FillCommand{rectangle({0, 0, 50, 50}), kRed}, PopClip{}}},
        {"text of invalid UTF-8 and huge size",
         {TextCommand{
              std::string("\xff\xfe\0 bad", 7), ResolvedFont{"DejaVu Sans", 400, 12}, {0, 40}, {}, kRed},
          TextCommand{"big", ResolvedFont{"DejaVu Sans", 400, 1e9}, {0, 40}, {}, kRed}}},
        {"link outside PDF", {LinkRegion{{0, 0, 50, 50}, "x://'"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayList list = canvas(100, 100);
        list.commands = c.commands;
        // Mis-nested states close cleanly, and the next command still draws where it should.
        list.commands.emplace_back(FillCommand{rectangle({60, 60, 40, 40}), kBlue});
        const Bitmap bitmap = render(list);
        // A transform, clip or opacity left open by the case would move, cut or fade this square,
        // which spans 60 to 100 both ways.
        EXPECT_TRUE(near(at(bitmap, 80, 80), kBlue));
        EXPECT_TRUE(near(at(bitmap, 5, 5), kClear));
    }
}

}  // namespace
}  // namespace ui
