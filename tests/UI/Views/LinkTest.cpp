// Links: where a click opens what, inner links over outer ones.

#include <gtest/gtest.h>

#include "Support/LayoutTestSupport.h"
#include "tests/UI/ViewTestSupport.h"

namespace ui {
namespace {

using namespace ui::testing;

TEST(LinkTest, ClicksOpenTheInnermostLinkElseNothing) {
    const AnyView view =
        VStack(HorizontalAlignment::leading, 0,
               {Rectangle().frame(100, 50),
                Link(URL("vexlamac://clean"), Text(verbatim("Clean")).font(points(20)).padding(4))})
            .frame(FrameOptions{
                .maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading});
    const LayoutResult result = layOut(view, {200, 100});
    EXPECT_TRUE(framesEqual(only(result, "Link").frame, {0, 50, 58, 28}));
    EXPECT_EQ(only(result, "Link").url, "vexlamac://clean");
    struct Case {
        Point at;
        std::optional<std::string> url;
    };
    // Outside every link a click opens nothing here; the host falls back to its widget URL.
    for (const Case& c :
         {Case{{1, 51}, "vexlamac://clean"}, Case{{57.9, 77.9}, "vexlamac://clean"},
          Case{{58, 60}, std::nullopt}, Case{{10, 10}, std::nullopt}, Case{{-5, -5}, std::nullopt}}) {
        EXPECT_EQ(result.hitTest(c.at), c.url) << c.at.x << "," << c.at.y;
    }
    const std::vector<LinkRegion> regions = commandsOf<LinkRegion>(result);
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0].rect, (Rect{0, 50, 58, 28}));
    EXPECT_EQ(layOut(Rectangle(), {10, 10}).hitTest({5, 5}), std::nullopt);
}

TEST(LinkTest, NestedLinksAndTransformedLinks) {
    const AnyView inner = Link(URL("app://inner"), Rectangle().frame(10, 10));
    const AnyView outer = Link(URL("app://outer"), ZStack({Rectangle().frame(40, 40), inner}));
    const LayoutResult result = layOut(outer.offset(5, 0), {40, 40});
    EXPECT_EQ(result.hitTest({20, 20}), "app://inner");  // the inner square is at 20...30 once offset
    EXPECT_EQ(result.hitTest({6, 2}), "app://outer");
    EXPECT_EQ(result.hitTest({2, 2}), std::nullopt);
}

}  // namespace
}  // namespace ui
