// Padding, with frames worked out by hand from the rules.

#include <gtest/gtest.h>

#include "Support/LayoutTestSupport.h"

namespace ui {
namespace {

using namespace ui::testing;

TEST(LayoutFrameTest, PaddingShrinksTheProposalAndGrowsTheAnswer) {
    const LayoutResult all = layOut(Rectangle().padding(10), {100, 50});
    EXPECT_TRUE(framesEqual(only(all, "Rectangle").frame, {10, 10, 80, 30}));

    const AnyView capsule =
        Text(verbatim("Clean")).font(points(20)).padding(Edge::horizontal, 10).padding(Edge::vertical, 4);
    const LayoutResult edges = layOut(capsule, {200, 100});
    EXPECT_TRUE(framesEqual(edges.root.frame, {65, 36, 70, 28}));
    EXPECT_TRUE(framesEqual(only(edges, "Text").frame, {75, 40, 50, 20}));

    const LayoutResult insets = layOut(Rectangle().padding(EdgeInsets{1, 2, 3, 4}), {100, 50});
    EXPECT_TRUE(framesEqual(only(insets, "Rectangle").frame, {2, 1, 94, 46}));
}

}  // namespace
}  // namespace ui
