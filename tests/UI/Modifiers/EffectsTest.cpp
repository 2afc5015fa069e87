// Drawing effects change what is drawn, not the frames layout gives.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Support/LayoutTestSupport.h"
#include "tests/UI/ViewTestSupport.h"

namespace ui {
namespace {

using namespace ui::testing;

TEST(EffectTest, RotationTurnsAboutTheAnchorWithoutMovingTheFrame) {
    const AnyView view =
        Circle().trim(0, 0.5).stroke(Color::white(), 2).rotationEffect(Angle::degrees(-90)).frame(40, 40);
    const LayoutResult result = layOut(view, {40, 40});
    EXPECT_TRUE(framesEqual(only(result, "Circle").frame, {0, 0, 40, 40}));
    const std::vector<PushTransform> pushes = commandsOf<PushTransform>(result);
    ASSERT_EQ(pushes.size(), 1u);
    const Affine& t = pushes[0].transform;
    // 3 o'clock of the circle goes to 12 o'clock; the centre stays.
    EXPECT_TRUE(near(t.apply({40, 20}), {20, 0}));
    EXPECT_TRUE(near(t.apply({20, 20}), {20, 20}));
    EXPECT_EQ(commandsOf<PopTransform>(result).size(), 1u);
}

TEST(EffectTest, AccentGroupsOpacityAndClipsWrapTheirSubtree) {
    const AnyView view = VStack({Circle().widgetAccentable(true), Rectangle().widgetAccentable(false),
                                 Rectangle().opacity(0.5), Rectangle().clipShape(Capsule())});
    const std::vector<DisplayCommand>& commands = layOut(view, {40, 100}).displayList.commands;
    std::vector<std::size_t> kinds;
    for (const DisplayCommand& c : commands) kinds.push_back(c.index());
    const std::vector<std::size_t> expected = {
        DisplayCommand(BeginGroup{}).index(),  DisplayCommand(FillCommand{}).index(),
        DisplayCommand(EndGroup{}).index(),    DisplayCommand(FillCommand{}).index(),
        DisplayCommand(PushOpacity{}).index(), DisplayCommand(FillCommand{}).index(),
        DisplayCommand(PopOpacity{}).index(),  DisplayCommand(PushClip{}).index(),
        DisplayCommand(FillCommand{}).index(), DisplayCommand(PopClip{}).index()};
    EXPECT_EQ(kinds, expected);
    EXPECT_EQ(std::get<BeginGroup>(commands[0]).role, GroupRole::accent);
}

TEST(EffectTest, ScaleGrowsAboutTheAnchorWithoutMovingTheFrame) {
    struct Case {
        double scale;
        UnitPoint anchor;
        Point fixed;  // the anchor in the frame: it stays where it is
        double factor;
    };
    const Case cases[] = {{2, UnitPoint::center, {20, 20}, 2},
                          {2, UnitPoint::topLeading, {0, 0}, 2},
                          {0.5, UnitPoint::bottomTrailing, {40, 40}, 0.5},
                          {std::nan(""), UnitPoint::center, {20, 20}, 1}};  // not a number: unscaled
    for (const Case& c : cases) {
        const LayoutResult result =
            layOut(Rectangle().scaleEffect(c.scale, c.anchor).frame(40, 40), {40, 40});
        EXPECT_TRUE(framesEqual(only(result, "ScaleEffect").frame, {0, 0, 40, 40}));
        EXPECT_TRUE(framesEqual(only(result, "Rectangle").frame, {0, 0, 40, 40}));
        const std::vector<PushTransform> pushes = commandsOf<PushTransform>(result);
        ASSERT_EQ(pushes.size(), 1u);
        const Affine& t = pushes[0].transform;
        EXPECT_TRUE(near(t.apply(c.fixed), c.fixed)) << c.scale;
        EXPECT_TRUE(near(t.apply({c.fixed.x - 8, c.fixed.y - 4}),
                         {c.fixed.x - 8 * c.factor, c.fixed.y - 4 * c.factor}))
            << c.scale;
    }
}

}  // namespace
}  // namespace ui
