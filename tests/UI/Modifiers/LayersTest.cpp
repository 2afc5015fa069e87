// Backgrounds and overlays: offered the size of the view they decorate, aligned in its frame,
// drawn behind or in front of it, and never changing its size.

#include <gtest/gtest.h>

#include <vector>

#include "Support/LayoutTestSupport.h"
#include "tests/UI/ViewTestSupport.h"

namespace ui {
namespace {

using namespace ui::testing;

TEST(LayerTest, BackgroundsDrawBehindAndOverlaysInFrontWithoutChangingTheSize) {
    const AnyView view = Rectangle()
                             .fill(Color::green())
                             .frame(40, 20)
                             .overlay(Circle().fill(Color::red()).frame(10, 10), Alignment::topTrailing)
                             .background(Capsule().fill(Color::cyan()));
    const LayoutResult result = layOut(view, {100, 100});
    EXPECT_TRUE(framesEqual(result.root.frame, {30, 40, 40, 20}));
    EXPECT_EQ(result.root.type, "Background");
    EXPECT_TRUE(framesEqual(only(result, "Capsule").frame, {30, 40, 40, 20}));
    EXPECT_TRUE(framesEqual(only(result, "Overlay").frame, {30, 40, 40, 20}));
    EXPECT_TRUE(framesEqual(only(result, "Circle").frame, {60, 40, 10, 10}));

    std::vector<RGBA> drawn;
    for (const FillCommand& fill : commandsOf<FillCommand>(result)) {
        drawn.push_back(std::get<RGBA>(fill.paint));
    }
    const std::vector<RGBA> expected = {Color::cyan().resolve(ColorScheme::light),
                                        Color::green().resolve(ColorScheme::light),
                                        Color::red().resolve(ColorScheme::light)};
    EXPECT_EQ(drawn, expected);

    // A layer larger than the view overhangs it; the view keeps its size.
    const LayoutResult overhang = layOut(box(40, 20).overlay(Circle().frame(60, 60)), {100, 100});
    EXPECT_TRUE(framesEqual(overhang.root.frame, {30, 40, 40, 20}));
    EXPECT_TRUE(framesEqual(only(overhang, "Circle").frame, {20, 20, 60, 60}));
}

}  // namespace
}  // namespace ui
