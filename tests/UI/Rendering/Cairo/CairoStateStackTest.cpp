// The one stack of states: transforms, clips and opacity groups opened and closed, well nested
// or not, probed pixel by pixel.

#include <gtest/gtest.h>

#include "Support/RenderTestSupport.h"

namespace ui {
namespace {

using namespace testing_support;
using sample::rectangle;

TEST(RenderPaint, ClipLimitsDrawingUntilItIsPopped) {
    DisplayList list = canvas(100, 100);
    list.commands.emplace_back(PushClip{rectangle({0, 0, 50, 100})});
    list.commands.emplace_back(FillCommand{rectangle({0, 0, 100, 50}), kRed});
    list.commands.emplace_back(PopClip{});
    list.commands.emplace_back(FillCommand{rectangle({0, 50, 100, 50}), kBlue});
    const Bitmap bitmap = render(list);
    EXPECT_TRUE(near(at(bitmap, 25, 25), kRed));
    EXPECT_TRUE(near(at(bitmap, 75, 25), kClear));
    EXPECT_TRUE(near(at(bitmap, 75, 75), kBlue));
}

TEST(RenderPaint, OpacityAppliesToTheGroupAsAWhole) {
    DisplayList list = canvas(100, 100);
    list.commands.emplace_back(PushOpacity{0.5});
    list.commands.emplace_back(FillCommand{rectangle({0, 0, 60, 100}), kRed});
    list.commands.emplace_back(FillCommand{rectangle({40, 0, 60, 100}), kBlue});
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
    list.commands.emplace_back(FillCommand{rectangle({0, 0, 10, 10}), kRed});
    for (int i = 0; i < 24; ++i) list.commands.emplace_back(PopOpacity{});
    EXPECT_NEAR(at(render(list), 5, 5).alpha, std::pow(0.9, 24), 3.0 / 255);
}

TEST(RenderPaint, TransformsConcatenateAndPop) {
    DisplayList list = canvas(100, 100);
    list.commands.emplace_back(PushTransform{Affine::translation(50, 0)});
    list.commands.emplace_back(PushTransform{Affine{2, 0, 0, 2, 0, 0}});
    list.commands.emplace_back(FillCommand{rectangle({0, 0, 10, 10}), kRed});  // lands at 50...70
    list.commands.emplace_back(PopTransform{});
    list.commands.emplace_back(FillCommand{rectangle({0, 50, 10, 10}), kGreen});  // translated only
    list.commands.emplace_back(PopTransform{});
    list.commands.emplace_back(FillCommand{rectangle({0, 80, 10, 10}), kBlue});
    const Bitmap bitmap = render(list);
    EXPECT_TRUE(near(at(bitmap, 65, 15), kRed));
    EXPECT_TRUE(near(at(bitmap, 45, 5), kClear));
    EXPECT_TRUE(near(at(bitmap, 55, 55), kGreen));
    EXPECT_TRUE(near(at(bitmap, 65, 55), kClear));
    EXPECT_TRUE(near(at(bitmap, 5, 85), kBlue));
}

TEST(RenderPaint, MisnestedPopsCloseWhatWasOpenedInside) {
    DisplayList list = canvas(100, 100);
    list.commands.emplace_back(PushClip{rectangle({0, 0, 50, 100})});
    list.commands.emplace_back(PushOpacity{0.5});
    list.commands.emplace_back(FillCommand{rectangle({0, 0, 100, 50}), kRed});
    list.commands.emplace_back(PopClip{});  // closes the opacity group too
    list.commands.emplace_back(FillCommand{rectangle({0, 50, 100, 50}), kBlue});
    list.commands.emplace_back(PopOpacity{});  // nothing left to close
    const Bitmap bitmap = render(list);
    EXPECT_TRUE(near(at(bitmap, 25, 25), RGBA{1, 0, 0, 0.5}));
    EXPECT_TRUE(near(at(bitmap, 75, 25), kClear));
    EXPECT_TRUE(near(at(bitmap, 75, 75), kBlue));
}

TEST(RenderPaint, APopClosesTheStatesOfEveryKindOpenedInsideIt) {
    DisplayList list = canvas(100, 100);
    list.commands.emplace_back(PushClip{rectangle({0, 0, 100, 50})});
    list.commands.emplace_back(PushTransform{Affine::translation(50, 0)});
    list.commands.emplace_back(BeginGroup{GroupRole::accent});
    list.commands.emplace_back(PopClip{});  // closes the transform and the group too
    list.commands.emplace_back(FillCommand{rectangle({0, 60, 10, 10}), kRed});
    list.commands.emplace_back(PopTransform{});  // nothing left to close
    list.commands.emplace_back(EndGroup{});
    list.commands.emplace_back(FillCommand{rectangle({0, 80, 10, 10}), kBlue});
    RenderOptions accented;
    accented.renderingMode = RenderingMode::accented;
    accented.accentTint = kGreen;
    const Bitmap bitmap = render(list, 1, accented);
    // Drawn untransformed, unclipped and outside the accent group: in the plain tone.
    EXPECT_TRUE(near(at(bitmap, 5, 65), kWhite));
    EXPECT_TRUE(near(at(bitmap, 55, 65), kClear));
    EXPECT_TRUE(near(at(bitmap, 5, 85), kWhite));
}

}  // namespace
}  // namespace ui
