// Text runs: placed by their baseline origin, solid or gradient-filled glyphs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "Support/RenderTestSupport.h"

namespace ui {
namespace {

using namespace testing_support;

const ResolvedFont kDejaVu{"DejaVu Sans", 700, 20};

struct InkBox {
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
    int count = 0;
};

InkBox inkOf(const Bitmap& bitmap) {
    InkBox box;
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            if (bitmap.pixel(x, y)->alpha < 0.2) continue;
            box.minX = std::min(box.minX, x);
            box.maxX = std::max(box.maxX, x);
            box.minY = std::min(box.minY, y);
            box.maxY = std::max(box.maxY, y);
            ++box.count;
        }
    }
    return box;
}

TEST(RenderText, GlyphsSitOnTheBaselineFromTheOriginWithinTheLineBox) {
    DisplayList list = canvas(200, 60);
    // Capitals without descenders: ink from about the cap height down to the baseline.
    list.commands.emplace_back(TextCommand{"HELLO", kDejaVu, {20, 40}, {20, 21, 80, 24}, kWhite});
    const InkBox ink = inkOf(render(list, 2));
    ASSERT_GT(ink.count, 200);
    EXPECT_NEAR(ink.maxY / 2.0, 40, 1.0);              // bottom of the ink on the baseline
    EXPECT_NEAR(ink.minY / 2.0, 40 - 0.73 * 20, 1.5);  // DejaVu's cap height is 0.73 em
    EXPECT_NEAR(ink.minX / 2.0, 20, 2.5);
    EXPECT_LT(ink.maxX / 2.0, 20 + 80);
    EXPECT_GT(ink.maxX / 2.0, 20 + 50);
}

TEST(RenderText, StaysOnOneLine) {
    DisplayList list = canvas(400, 100);
    list.commands.emplace_back(TextCommand{"ONE\nTWO", kDejaVu, {10, 40}, {10, 21, 200, 24}, kWhite});
    const InkBox ink = inkOf(render(list));
    EXPECT_LE(ink.maxY, 41);
}

TEST(RenderText, GradientFillRunsFromTopToBottom) {
    DisplayList list = canvas(200, 60);
    // White at the top of the line box, red at its bottom, as the grade title is painted.
    list.commands.emplace_back(TextCommand{
        "HIH", kDejaVu, {20, 40}, {20, 16, 60, 30}, LinearPaint{{0, 16}, {0, 46}, {{0, kWhite}, {1, kRed}}}});
    const Bitmap bitmap = render(list, 2);
    const InkBox ink = inkOf(bitmap);
    ASSERT_GT(ink.count, 100);
    // The stem of the first "H", a little way in from its left edge, near its top and bottom:
    // each the gradient's colour at that height, white fading to red over 16...46.
    const double stemX = ink.minX / 2.0 + 1.5;
    for (const double y : {ink.minY / 2.0 + 1, ink.maxY / 2.0 - 1}) {
        const double t = (std::floor(y * 2) / 2 + 0.25 - 16) / 30;
        EXPECT_TRUE(near(at(bitmap, stemX, y), RGBA{1, 1 - t, 1 - t, 1}, 0.02)) << y;
    }
    EXPECT_LT(ink.minY / 2.0, 28);
    EXPECT_GT(ink.maxY / 2.0, 38);
}

TEST(RenderText, EachPaintKindFillsTheGlyphs) {
    const Paint paints[] = {
        Paint{RGBA{0, 0, 1, 1}},
        Paint{LinearPaint{{0, 0}, {200, 0}, {{0, kBlue}, {1, kBlue}}}},
        Paint{RadialPaint{{60, 30}, 0, 100, {{0, kBlue}, {1, kBlue}}}},
        Paint{ConicPaint{{60, 30}, 0, 1, {{0, kBlue}, {1, kBlue}}}},
    };
    int reference = -1;
    for (const Paint& paint : paints) {
        DisplayList list = canvas(200, 60);
        list.commands.emplace_back(
            TextCommand{"Vexla 92", ResolvedFont{"Inter, DejaVu Sans", 600, 18}, {10, 40}, {}, paint});
        const InkBox ink = inkOf(render(list));
        if (reference < 0) reference = ink.count;
        // Showing glyphs and filling their outlines cover the same pixels, give or take the edges.
        EXPECT_NEAR(ink.count, reference, reference * 0.05) << paint.index();
        EXPECT_GT(ink.count, 100);
        EXPECT_LT(ink.maxY, 42);
    }
}

}  // namespace
}  // namespace ui
