// Fixed and flexible frames, and lengths that make no sense, with frames worked out by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Support/LayoutTestSupport.h"
#include "tests/UI/ViewTestSupport.h"

namespace ui {
namespace {

using namespace ui::testing;

TEST(LayoutFrameTest, FlexibleFrameTakesTheOfferAndAlignsItsChild) {
    struct Case {
        Alignment alignment;
        Point origin;
    };
    const Case cases[] = {{Alignment::topLeading, {0, 0}},   {Alignment::center, {40, 20}},
                          {Alignment::leading, {0, 20}},     {Alignment::bottomTrailing, {80, 40}},
                          {Alignment::top, {40, 0}},         {Alignment::trailing, {80, 20}},
                          {Alignment::topTrailing, {80, 0}}, {Alignment::bottomLeading, {0, 40}},
                          {Alignment::bottom, {40, 40}}};
    for (const Case& c : cases) {
        const AnyView view = box(20, 10).frame(
            FrameOptions{.maxWidth = infinity, .maxHeight = infinity, .alignment = c.alignment});
        const LayoutResult result = layOut(view, {100, 50});
        EXPECT_TRUE(framesEqual(result.root.frame, {0, 0, 100, 50}));
        EXPECT_TRUE(framesEqual(nth(result, "Frame", 1).frame, {c.origin.x, c.origin.y, 20, 10}));
    }
}

TEST(LayoutFrameTest, FlexibleFrameClampsToItsBounds) {
    struct Case {
        FrameOptions options;
        Size offered;
        Size expected;
    };
    // A text of 7 glyphs at 20 pt: ideal 70 × 20.
    const Case cases[] = {
        {FrameOptions{.minWidth = 80}, {200, 100}, {80, 20}},
        {FrameOptions{.minWidth = 80}, {50, 100}, {80, 20}},
        {FrameOptions{.maxWidth = 40}, {200, 100}, {40, 40}},
        {FrameOptions{.minWidth = 30, .maxWidth = 150}, {120, 100}, {120, 20}},
        {FrameOptions{.minHeight = 50}, {200, 100}, {70, 50}},
        {FrameOptions{.idealWidth = 90, .maxWidth = infinity}, {200, 100}, {200, 20}},
    };
    for (const Case& c : cases) {
        const AnyView view = Text(verbatim("abc def")).font(points(20)).frame(c.options);
        const LayoutResult result = layOut(view, c.offered);
        EXPECT_NEAR(result.root.frame.width, c.expected.width, 1e-9);
        EXPECT_NEAR(result.root.frame.height, c.expected.height, 1e-9);
    }
    // Unspecified proposals ask for the ideal: the ideal width when given, else the child's.
    const LayoutResult ideal = layOut(Text(verbatim("abc"))
                                          .font(points(20))
                                          .frame(FrameOptions{.idealWidth = 90, .maxWidth = infinity})
                                          .fixedSize(),
                                      {300, 100});
    EXPECT_NEAR(ideal.root.frame.width, 90, 1e-9);
}

TEST(LayoutFrameTest, FixedFrameIsExactlyItsSizeWhateverTheChild) {
    const LayoutResult result =
        layOut(Text(verbatim("a long line of text")).font(points(20)).frame(64, 64), {300, 300});
    EXPECT_TRUE(framesEqual(result.root.frame, {118, 118, 64, 64}));
    // A frame with one axis keeps the child's length on the other.
    const LayoutResult bar = layOut(Capsule().frame(std::nullopt, 6), {200, 100});
    EXPECT_TRUE(framesEqual(bar.root.frame, {0, 47, 200, 6}));
}

TEST(LayoutFrameTest, BadLengthsNeverLeaveNaNOrNegativeSizes) {
    const double nan = std::nan("");
    const AnyView view =
        VStack(HorizontalAlignment::leading, nan,
               {Rectangle().frame(nan, -5), Spacer(-3), Text(verbatim("x")).padding(nan),
                Circle().frame(FrameOptions{.minWidth = nan, .maxWidth = -infinity}),
                Text(verbatim("y")).font(Font::system(nan)).minimumScaleFactor(nan).lineLimit(-2)});
    for (const Size size : {Size{100, 100}, Size{0, 0}, Size{-10, nan}, Size{infinity, infinity}}) {
        const LayoutResult result = layOut(view, size);
        std::vector<const LayoutNode*> pending{&result.root};
        while (!pending.empty()) {
            const LayoutNode* node = pending.back();
            pending.pop_back();
            EXPECT_TRUE(std::isfinite(node->frame.x) && std::isfinite(node->frame.y)) << node->type;
            EXPECT_TRUE(node->frame.width >= 0 && node->frame.height >= 0) << node->type;
            for (const LayoutNode& child : node->children) pending.push_back(&child);
        }
    }
}

}  // namespace
}  // namespace ui
