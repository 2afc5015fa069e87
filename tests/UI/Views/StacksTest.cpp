// Stacks, spacers, groups and alignment, with frames worked out by hand from the rules.

#include <gtest/gtest.h>

#include "Support/LayoutTestSupport.h"
#include "tests/UI/ViewTestSupport.h"

namespace ui {
namespace {

using namespace ui::testing;

TEST(LayoutStackTest, FixedFrameBesideFlexibleColumnLeavesTheColumnTheRest) {
    // 332 - 16 spacing = 316; the fixed frame (no flexibility) is served first and takes 92.
    const AnyView row =
        HStack(VerticalAlignment::center, 16,
               {Circle().frame(92, 92),
                VStack(HorizontalAlignment::leading, 8, {Text(verbatim("Good")).font(points(20))})
                    .frame(FrameOptions{.maxWidth = infinity, .alignment = Alignment::leading})});
    const LayoutResult result = layOut(row, {332, 138});
    EXPECT_TRUE(framesEqual(only(result, "Circle").frame, {0, 23, 92, 92}));
    const LayoutNode& column = nth(result, "Frame", 1);
    EXPECT_TRUE(framesEqual(column.frame, {108, 59, 224, 20}));
}

TEST(LayoutStackTest, SpacersShareTheLeftoverEquallyAndKeepTheirMinimum) {
    struct Case {
        const char* name;
        double minLength;
        double height;
        double spacer;  // expected height of each spacer
        double stackY;  // where the stack sits when centred in the height
    };
    // Two 30 pt boxes; spacers between and after them in a VStack with spacing 0.
    const Case cases[] = {
        {"plenty of room", 0, 100, 20, 0},
        {"exactly the minimum", 20, 100, 20, 0},
        {"minimum wins", 4, 62, 4, -3},
        {"no room at all", 4, 10, 4, -29},
    };
    for (const Case& c : cases) {
        const AnyView stack = VStack(HorizontalAlignment::center, 0,
                                     {box(10, 30), Spacer(c.minLength), box(10, 30), Spacer(c.minLength)});
        const LayoutResult result = layOut(stack, {50, c.height});
        const LayoutNode& first = nth(result, "Spacer", 0);
        const LayoutNode& second = nth(result, "Spacer", 1);
        EXPECT_NEAR(first.frame.height, c.spacer, 1e-9) << c.name;
        EXPECT_NEAR(second.frame.height, c.spacer, 1e-9) << c.name;
        EXPECT_NEAR(result.root.frame.y, c.stackY, 1e-9) << c.name;
        EXPECT_NEAR(nth(result, "Frame", 1).frame.y, c.stackY + 30 + c.spacer, 1e-9) << c.name;
    }
}

TEST(LayoutStackTest, SpacersDoNotCompeteWithTextForRoom) {
    // 220 - 2 × 8 spacing - 4 (the spacer's minimum) leaves 200: the text (140) and the
    // label (30) both get all they need on one line, and the spacer takes the other 34.
    const AnyView row = HStack(VerticalAlignment::center, 8,
                               {Text(verbatim("aaa bbb ccc dd")).font(points(20)), Spacer(4),
                                Text(verbatim("xxx")).font(points(20))});
    const LayoutResult result = layOut(row, {220, 100});
    EXPECT_EQ(nth(result, "Text", 0).text->lineCount, 1);
    EXPECT_NEAR(only(result, "Spacer").frame.width, 34, 1e-9);
    EXPECT_NEAR(nth(result, "Text", 1).frame.x, 190, 1e-9);
}

TEST(LayoutStackTest, DefaultSpacingIsEightBetweenNeighbours) {
    const AnyView row =
        HStack(VerticalAlignment::center, std::nullopt, {box(10, 10), box(10, 10), box(10, 10)});
    const LayoutResult result = layOut(row, {100, 100});
    EXPECT_NEAR(result.root.frame.width, 46, 1e-9);
    EXPECT_NEAR(nth(result, "Frame", 2).frame.x - nth(result, "Frame", 1).frame.x, 18, 1e-9);
}

TEST(LayoutStackTest, LeastFlexibleChildIsServedFirst) {
    // Two texts of 10 and 30 glyphs at 20 pt (100 and 300 wide) in 200: the short one takes its
    // 100, the long one gets the remaining 100 and wraps onto three lines.
    const AnyView row = HStack(VerticalAlignment::top, 0,
                               {Text(verbatim("aaaaaaaaaa")).font(points(20)),
                                Text(verbatim("bbbbbbbbbb bbbbbbbbbb bbbbbbbbb")).font(points(20))});
    const LayoutResult result = layOut(row, {200, 400});
    EXPECT_TRUE(framesEqual(nth(result, "Text", 0).frame, {0, 170, 100, 20}));
    EXPECT_TRUE(framesEqual(nth(result, "Text", 1).frame, {100, 170, 100, 60}));
    EXPECT_EQ(nth(result, "Text", 1).text->lineCount, 3);
}

TEST(LayoutStackTest, HigherLayoutPriorityIsServedBeforeFlexibility) {
    const AnyView row = HStack(VerticalAlignment::top, 0,
                               {Text(verbatim("aaaa aaaa")).font(points(20)),
                                Text(verbatim("bbbb bbbb")).font(points(20)).layoutPriority(1)});
    const LayoutResult result = layOut(row, {140, 400});
    // The prioritised text gets 140 minus the other's minimum (one glyph of 10 wide).
    EXPECT_NEAR(nth(result, "Text", 1).frame.width, 90, 1e-9);
    EXPECT_EQ(nth(result, "Text", 1).text->lineCount, 1);
}

TEST(LayoutStackTest, CrossAxisAlignmentOfEveryKind) {
    struct Case {
        HorizontalAlignment alignment;
        double x;  // of the narrow box in a stack 40 wide
    };
    for (const Case& c : {Case{HorizontalAlignment::leading, 0}, Case{HorizontalAlignment::center, 15},
                          Case{HorizontalAlignment::trailing, 30}}) {
        const LayoutResult result =
            layOut(VStack(c.alignment, 0, {box(40, 10), box(10, 10)}).frame(40, 20), {100, 100});
        EXPECT_NEAR(nth(result, "Frame", 2).frame.x - result.root.frame.x, c.x, 1e-9);
    }
}

TEST(LayoutStackTest, FirstAndLastTextBaselinesLineUp) {
    // 20 pt: baseline 16, line 20; 10 pt: baseline 8, line 10; a box has its baseline at its bottom.
    const AnyView row =
        HStack(VerticalAlignment::firstTextBaseline, 0,
               {Text(verbatim("A")).font(points(20)), Text(verbatim("B")).font(points(10)), box(5, 4)});
    const LayoutResult result = layOut(row, {100, 100});
    const double top = result.root.frame.y;
    EXPECT_NEAR(result.root.frame.height, 20, 1e-9);
    EXPECT_NEAR(nth(result, "Text", 0).frame.y - top, 0, 1e-9);
    EXPECT_NEAR(nth(result, "Text", 1).frame.y - top, 8, 1e-9);
    EXPECT_NEAR(nth(result, "Frame", 0).frame.y - top, 12, 1e-9);

    // Last baselines: a two-line text (lines at 16 and 36) beside a one-line text.
    const AnyView lastRow =
        HStack(VerticalAlignment::lastTextBaseline, 0,
               {Text(verbatim("aa\nbb")).font(points(20)), Text(verbatim("c")).font(points(20))});
    const LayoutResult last = layOut(lastRow, {100, 100});
    EXPECT_NEAR(nth(last, "Text", 1).frame.y - nth(last, "Text", 0).frame.y, 20, 1e-9);
}

TEST(LayoutStackTest, BaselineOfANestedStackIsItsFirstText) {
    const AnyView column = VStack(HorizontalAlignment::leading, 4,
                                  {box(10, 6), Text(verbatim("x")).font(points(10))});  // baseline 6 + 4 + 8
    const AnyView row =
        HStack(VerticalAlignment::firstTextBaseline, 0, {column, Text(verbatim("y")).font(points(20))});
    const LayoutResult result = layOut(row, {100, 100});
    EXPECT_NEAR(nth(result, "Text", 1).frame.y - result.root.frame.y, 2, 1e-9);  // 18 - 16
}

TEST(LayoutStackTest, ZStackIsTheUnionOfItsAlignedChildren) {
    const AnyView stack = ZStack(Alignment::bottomTrailing, {box(40, 10), box(10, 30)});
    const LayoutResult result = layOut(stack, {100, 100});
    EXPECT_TRUE(framesEqual(result.root.frame, {30, 35, 40, 30}));
    EXPECT_TRUE(framesEqual(nth(result, "Frame", 0).frame, {30, 55, 40, 10}));
    EXPECT_TRUE(framesEqual(nth(result, "Frame", 1).frame, {60, 35, 10, 30}));
}

TEST(LayoutStackTest, GroupChildrenAreTheStacksOwnAndEmptyViewsTakeNoSpacing) {
    const AnyView row =
        HStack(VerticalAlignment::center, 10,
               {box(10, 10), Group({box(10, 10), AnyView(), box(10, 10)}).opacity(1), AnyView()});
    const LayoutResult result = layOut(row, {100, 100});
    EXPECT_NEAR(result.root.frame.width, 50, 1e-9);
}

}  // namespace
}  // namespace ui
