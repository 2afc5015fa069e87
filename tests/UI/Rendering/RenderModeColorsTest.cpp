// Accented rendering: the accent group takes the tint, the container background is subdued and
// everything else takes one plain tone; each keeps its own alpha.

#include <gtest/gtest.h>

#include "Support/RenderTestSupport.h"
#include "UI/Rendering/RenderModeColors.h"

namespace ui {
namespace {

using namespace testing_support;
using sample::rectangle;

// Three bands: a container background, an accent group (with a nested plain group inside the
// background group, to show that the innermost role wins) and plain content.
DisplayList bands(const Paint& paint) {
    DisplayList list = canvas(90, 30);
    auto& c = list.commands;
    c.emplace_back(BeginGroup{GroupRole::backdrop});
    c.emplace_back(FillCommand{rectangle({0, 0, 30, 30}), paint});
    c.emplace_back(BeginGroup{GroupRole::accent});
    c.emplace_back(FillCommand{rectangle({30, 0, 30, 30}), paint});
    c.emplace_back(EndGroup{});
    c.emplace_back(EndGroup{});
    c.emplace_back(FillCommand{rectangle({60, 0, 30, 30}), paint});
    return list;
}

TEST(RenderAccented, SubstitutesColoursByRole) {
    const RGBA orange{1, 0.6, 0.2, 1};
    const RenderOptions accented{.renderingMode = RenderingMode::accented, .accentTint = orange};
    const RGBA translucentRed{1, 0, 0, 0.5};

    const Bitmap bitmap = render(bands(translucentRed), 1, accented);
    const RGBA background = at(bitmap, 15, 15);
    EXPECT_NEAR(background.red, background.green, 0.01);  // grey
    EXPECT_NEAR(background.red, 0.2126 * 0.25, 0.01);     // red's luma, dimmed
    EXPECT_NEAR(background.alpha, 0.5, 0.01);
    EXPECT_TRUE(near(at(bitmap, 45, 15), RGBA{1, 0.6, 0.2, 0.5}));
    EXPECT_TRUE(near(at(bitmap, 75, 15), RGBA{1, 1, 1, 0.5}));

    const Bitmap fullColor = render(bands(translucentRed), 1);
    for (const double x : {15.0, 45.0, 75.0}) EXPECT_TRUE(near(at(fullColor, x, 15), translucentRed));
}

TEST(RenderAccented, AppliesToGradientsAndKeepsTheirAlpha) {
    const RenderOptions accented{.renderingMode = RenderingMode::accented, .accentTint = RGBA{0, 0, 1, 1}};
    // Opaque red at the left fading to clear at the right of the whole list.
    const Bitmap bitmap = render(bands(LinearPaint{{0, 0}, {90, 0}, {{0, kRed}, {1, kClear}}}), 1, accented);
    const RGBA accent = at(bitmap, 45, 15);
    EXPECT_NEAR(accent.alpha, 1 - 45.5 / 90, 0.02);
    EXPECT_NEAR(accent.blue, 1, 0.02);
    EXPECT_NEAR(accent.red, 0, 0.02);
    const RGBA plain = at(bitmap, 75, 15);
    EXPECT_NEAR(plain.alpha, 1 - 75.5 / 90, 0.02);
    EXPECT_GT(plain.green, 0.95);

    // The tint's own alpha multiplies in.
    EXPECT_NEAR(
        colorForRenderingMode(kRed, GroupRole::accent,
                              {.renderingMode = RenderingMode::accented, .accentTint = RGBA{1, 1, 1, 0.5}})
            .alpha,
        0.5, 1e-12);
}

}  // namespace
}  // namespace ui
