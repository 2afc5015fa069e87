// Colours and gradients resolve by the colour scheme where they are drawn, in the painted frame.

#include <gtest/gtest.h>

#include <numbers>

#include "Support/LayoutTestSupport.h"
#include "tests/UI/ViewTestSupport.h"

namespace ui {
namespace {

using namespace ui::testing;

// Lays out small views and inspects the draw commands that result, without rasterizing them.
// std::get throws when a paint is of another kind, so each lookup checks the kind as well as the
// values. Colours must arrive resolved to RGBA, and gradients with points in the coordinates of
// the whole layout.
TEST(PaintTest, ColoursResolveByTheSchemeWhereTheyAreDrawn) {
    const AnyView view = ZStack({Rectangle().fill(Color::green()),
                                 Rectangle().fill(Color::green()).environment(ColorScheme::dark),
                                 Circle().foregroundStyle(Color::mint().opacity(0.5))});
    const std::vector<FillCommand> fills = commandsOf<FillCommand>(layOut(view, {10, 10}));
    ASSERT_EQ(fills.size(), 3u);
    EXPECT_EQ(std::get<RGBA>(fills[0].paint), Color::green().resolve(ColorScheme::light));
    // The dark scheme is set on the second rectangle alone; the siblings before and after it still
    // resolve as light.
    EXPECT_EQ(std::get<RGBA>(fills[1].paint), Color::green().resolve(ColorScheme::dark));
    EXPECT_EQ(std::get<RGBA>(fills[2].paint), Color::mint().opacity(0.5).resolve(ColorScheme::light));
}

TEST(PaintTest, GradientsResolveInThePaintedFrame) {
    const Gradient two({Color::red(), Color::pink()});
    const Gradient three({Color::red(), Color::pink(), Color::clear()});
    // With no spacing, the rows start at y 0, 20 and 70 and fill the proposed height exactly.
    const AnyView view =
        VStack(HorizontalAlignment::leading, 0,
               {Rectangle().fill(LinearGradient(two, UnitPoint::leading, UnitPoint::trailing)).frame(100, 20),
                Rectangle().fill(RadialGradient(three, UnitPoint{0.95, -0.10}, 0, 260)).frame(100, 50),
                Circle()
                    .stroke(AngularGradient(two, UnitPoint::center, Angle::degrees(0), Angle::degrees(331.2)),
                            StrokeStyle{.lineWidth = 9})
                    .frame(30, 30)});
    const LayoutResult result = layOut(view, {100, 100});
    const std::vector<FillCommand> fills = commandsOf<FillCommand>(result);
    ASSERT_EQ(fills.size(), 2u);
    const auto& linear = std::get<LinearPaint>(fills[0].paint);
    EXPECT_EQ(linear.start, (Point{0, 10}));
    EXPECT_EQ(linear.end, (Point{100, 10}));
    EXPECT_EQ(linear.stops[1].location, 1.0);
    const auto& radial = std::get<RadialPaint>(fills[1].paint);
    // The centre is 0.95 * 100 across and -0.10 * 50 down from y 20, above its own frame. The
    // radius is a length and does not scale with the frame.
    EXPECT_TRUE(near(radial.center, {95, 20 - 5}));
    EXPECT_EQ(radial.endRadius, 260);
    ASSERT_EQ(radial.stops.size(), 3u);
    EXPECT_EQ(radial.stops[1].location, 0.5);
    const std::vector<StrokeCommand> strokes = commandsOf<StrokeCommand>(result);
    ASSERT_EQ(strokes.size(), 1u);
    const auto& conic = std::get<ConicPaint>(strokes[0].paint);
    EXPECT_TRUE(near(conic.center, {15, 85}));
    EXPECT_NEAR(conic.endAngle, 331.2 * std::numbers::pi / 180, 1e-12);
}

TEST(PaintTest, UnitPointsNameTheirPlaceInTheFrame) {
    const Rect frame{10, 20, 100, 50};
    struct Case {
        UnitPoint point;
        Point expected;
    };
    // Each result is origin plus fraction times size: {0.25, 2} gives 10 + 25 = 35 and 20 + 100 =
    // 120, so fractions beyond 1 are not clamped. The offset origin and unequal sides expose a
    // lost offset or swapped axes.
    const Case cases[] = {{UnitPoint::zero, {10, 20}},          {UnitPoint::center, {60, 45}},
                          {UnitPoint::leading, {10, 45}},       {UnitPoint::trailing, {110, 45}},
                          {UnitPoint::top, {60, 20}},           {UnitPoint::bottom, {60, 70}},
                          {UnitPoint::topLeading, {10, 20}},    {UnitPoint::topTrailing, {110, 20}},
                          {UnitPoint::bottomLeading, {10, 70}}, {UnitPoint::bottomTrailing, {110, 70}},
                          {UnitPoint{0.25, 2}, {35, 120}}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.point.in(frame), c.expected) << c.point.x << ", " << c.point.y;
    }
}

}  // namespace
}  // namespace ui
