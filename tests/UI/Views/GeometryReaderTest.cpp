// GeometryReader takes what it is offered and builds its content from that size.

#include <gtest/gtest.h>

#include "Support/LayoutTestSupport.h"

namespace ui {
namespace {

using namespace ui::testing;

TEST(LayoutFrameTest, GeometryReaderGetsTheOfferedSize) {
    Size seen;
    Rect seenFrame;
    const AnyView reader = GeometryReader([&seen, &seenFrame](const GeometryProxy& proxy) -> AnyView {
        seen = proxy.size;
        seenFrame = proxy.frameInWidget;
        return Capsule().frame(proxy.size.width / 2, 6);
    });
    const LayoutResult result = layOut(VStack({reader.frame(std::nullopt, 6)}).frame(70, 30), {300, 300});
    EXPECT_NEAR(seen.width, 70, 1e-9);
    EXPECT_NEAR(seen.height, 6, 1e-9);
    // Content is placed at the reader's top-leading corner.
    const LayoutNode& reader0 = only(result, "GeometryReader");
    EXPECT_TRUE(framesEqual(seenFrame, reader0.frame));
    EXPECT_TRUE(framesEqual(only(result, "Capsule").frame, {reader0.frame.x, reader0.frame.y, 35, 6}));
}

}  // namespace
}  // namespace ui
