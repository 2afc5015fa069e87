// What layout hands the renderers: shape outlines, trims, paints resolved by scheme, effects,
// accent groups, links, hit testing, and the widget URL and container background at the root.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "UI/ShapePath.h"
#include "tests/UI/LayoutTestSupport.h"

namespace ui {
namespace {

using namespace ui::testing;

template <class Command>
std::vector<Command> commandsOf(const LayoutResult& result) {
    std::vector<Command> found;
    for (const DisplayCommand& command : result.displayList.commands) {
        if (const auto* c = std::get_if<Command>(&command)) found.push_back(*c);
    }
    return found;
}

Point lastPoint(const Path& path) {
    const PathElement& last = path.elements.back();
    return last.kind == PathElement::Kind::curveTo ? last.points[2] : last.points[0];
}

bool near(Point a, Point b, double tolerance = 1e-6) {
    return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance;
}

TEST(ShapeOutlineTest, CircleStartsAtThreeOClockAndRunsClockwise) {
    const Rect frame{0, 0, 100, 60};  // the circle: centre (50, 30), radius 30
    struct Case {
        double to;
        Point end;
    };
    for (const Case& c : {Case{0.25, {50, 60}}, Case{0.5, {20, 30}}, Case{0.75, {50, 0}},
                          Case{0.92,
                               {50 + 30 * std::cos(0.92 * 2 * std::numbers::pi),
                                30 + 30 * std::sin(0.92 * 2 * std::numbers::pi)}}}) {
        const Path path = Circle().trim(0, c.to).path(frame);
        ASSERT_FALSE(path.empty());
        EXPECT_TRUE(near(path.elements.front().points[0], {80, 30})) << c.to;
        EXPECT_TRUE(near(lastPoint(path), c.end)) << c.to;
        EXPECT_NE(path.elements.back().kind, PathElement::Kind::close);
    }
    const Path full = Circle().path(frame);
    EXPECT_EQ(full.elements.back().kind, PathElement::Kind::close);
}

TEST(ShapeOutlineTest, TrimIsLimitedToZeroToOneAndAnEmptyTrimDrawsNothing) {
    const Rect frame{0, 0, 40, 40};
    EXPECT_EQ(Circle().trim(-0.5, 2).path(frame), Circle().path(frame));
    EXPECT_EQ(Circle().trim(0, 1.7).path(frame), Circle().path(frame));
    for (const auto& [from, to] : {std::pair{0.3, 0.3}, std::pair{0.0, 0.0}, std::pair{0.8, 0.2},
                                   std::pair{0.0, -1.2}, std::pair{std::nan(""), std::nan("")}}) {
        EXPECT_TRUE(Circle().trim(from, to).path(frame).empty()) << from << " " << to;
        // No stroke command at all, so round caps leave no dot.
        const AnyView arc = Circle().trim(from, to).stroke(
            Color::red(), StrokeStyle{.lineWidth = 9, .lineCap = LineCap::round});
        EXPECT_TRUE(commandsOf<StrokeCommand>(layOut(arc.frame(40, 40), {40, 40})).empty());
    }
}

TEST(ShapeOutlineTest, TrimmedRoundedShapesFollowTheirOutline) {
    // A 100 × 20 capsule: the outline starts in the middle of the trailing edge.
    const Rect frame{0, 0, 100, 20};
    const Path half = Capsule().trim(0, 0.5).path(frame);
    EXPECT_TRUE(near(half.elements.front().points[0], {100, 10}));
    EXPECT_TRUE(near(lastPoint(half), {0, 10}, 1e-3));
    const Path square = Rectangle().trim(0.25, 0.5).path(Rect{0, 0, 40, 40});
    // Perimeter 160 from (40, 20): a quarter is 20 past the bottom-trailing corner, a half (0, 20).
    EXPECT_TRUE(near(square.elements.front().points[0], {20, 40}, 1e-9));
    EXPECT_TRUE(near(lastPoint(square), {0, 20}, 1e-9));
}

TEST(ShapeOutlineTest, ContinuousCornersEaseIntoTheEdgesAndStayInside) {
    const Rect frame{0, 0, 170, 170};
    const Path circular = RoundedRectangle(22).path(frame);
    const Path continuous = RoundedRectangle(22, RoundedCornerStyle::continuous).path(frame);
    EXPECT_NE(circular, continuous);
    // The straight top edge of the continuous outline ends further from the corner (1.53 r).
    double latestStraightX = 0;
    for (const PathElement& e : continuous.elements) {
        for (const Point& p : e.points) {
            if (e.kind != PathElement::Kind::close) {
                EXPECT_GE(p.x, -1e-9);
                EXPECT_LE(p.x, 170 + 1e-9);
                EXPECT_GE(p.y, -1e-9);
                EXPECT_LE(p.y, 170 + 1e-9);
            }
        }
        if (e.kind == PathElement::Kind::lineTo && e.points[0].y == 0)
            latestStraightX = std::max(latestStraightX, e.points[0].x);
    }
    EXPECT_NEAR(latestStraightX, 170 - 22 * 1.52866483, 1e-6);
    // A continuous capsule still reaches the middle of its short sides.
    const Path capsule = Capsule(RoundedCornerStyle::continuous).path(Rect{0, 0, 60, 6});
    EXPECT_TRUE(near(capsule.elements.front().points[0], {60, 3}));
    bool touchesLeftMiddle = false;
    for (const PathElement& e : capsule.elements) {
        if (e.kind == PathElement::Kind::curveTo && near(e.points[2], {0, 3})) touchesLeftMiddle = true;
    }
    EXPECT_TRUE(touchesLeftMiddle);
}

TEST(PaintTest, ColoursResolveByTheSchemeWhereTheyAreDrawn) {
    const AnyView view = ZStack({Rectangle().fill(Color::green()),
                                 Rectangle().fill(Color::green()).environment(ColorScheme::dark),
                                 Circle().foregroundStyle(Color::mint().opacity(0.5))});
    const std::vector<FillCommand> fills = commandsOf<FillCommand>(layOut(view, {10, 10}));
    ASSERT_EQ(fills.size(), 3u);
    EXPECT_EQ(std::get<RGBA>(fills[0].paint), Color::green().resolve(ColorScheme::light));
    EXPECT_EQ(std::get<RGBA>(fills[1].paint), Color::green().resolve(ColorScheme::dark));
    EXPECT_EQ(std::get<RGBA>(fills[2].paint), Color::mint().opacity(0.5).resolve(ColorScheme::light));
}

TEST(PaintTest, GradientsResolveInThePaintedFrame) {
    const Gradient two({Color::red(), Color::pink()});
    const Gradient three({Color::red(), Color::pink(), Color::clear()});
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

TEST(LinkTest, ClicksOpenTheInnermostLinkElseTheWidgetURL) {
    const AnyView view =
        VStack(HorizontalAlignment::leading, 0,
               {Rectangle().frame(100, 50),
                Link(URL("vexlamac://clean"), Text(verbatim("Clean")).font(points(20)).padding(4))})
            .frame(
                FrameOptions{.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading})
            .widgetURL(URL("vexlamac://open/health"));
    const LayoutResult result = layOut(view, {200, 100});
    EXPECT_TRUE(framesEqual(only(result, "Link").frame, {0, 50, 58, 28}));
    EXPECT_EQ(only(result, "Link").url, "vexlamac://clean");
    EXPECT_EQ(result.widgetURL, "vexlamac://open/health");
    struct Case {
        Point at;
        const char* url;
    };
    for (const Case& c : {Case{{1, 51}, "vexlamac://clean"}, Case{{57.9, 77.9}, "vexlamac://clean"},
                          Case{{58, 60}, "vexlamac://open/health"}, Case{{10, 10}, "vexlamac://open/health"},
                          Case{{-5, -5}, "vexlamac://open/health"}}) {
        EXPECT_EQ(result.hitTest(c.at), c.url) << c.at.x << "," << c.at.y;
    }
    const std::vector<LinkRegion> regions = commandsOf<LinkRegion>(result);
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0].rect, (Rect{0, 50, 58, 28}));
    // Without a widget URL a click outside every link opens nothing.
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

TEST(WidgetModifierTest, WidgetURLAndContainerBackgroundSurfaceAtTheRoot) {
    const AnyView background = Rectangle().fill(Color::cyan());
    const AnyView view =
        VStack({Text(verbatim("a")).widgetURL(URL("app://inner")), Text(verbatim("b"))})
            .environment(ColorScheme::dark)
            .widgetURL(URL("app://outer"))
            .containerBackground(ContainerBackgroundPlacement::widget, Alignment::topLeading, background);
    EnvironmentValues host;
    host.set<ColorSchemeKey>(ColorScheme::light);
    const LayoutResult result = layOut(view, {100, 100}, host);
    EXPECT_EQ(result.widgetURL, "app://inner");  // innermost wins
    ASSERT_TRUE(result.containerBackground);
    EXPECT_EQ(result.containerBackground->alignment, Alignment::topLeading);
    // The background keeps the scheme in force where it was attached: the host's.
    EXPECT_EQ(result.containerBackground->environment.colorScheme(), ColorScheme::light);
    // It is not part of the content.
    EXPECT_TRUE(result.find("Rectangle").empty());
    const LayoutResult drawn =
        layOut(result.containerBackground->content, {100, 100}, result.containerBackground->environment);
    EXPECT_EQ(std::get<RGBA>(commandsOf<FillCommand>(drawn).at(0).paint),
              Color::cyan().resolve(ColorScheme::light));
}

// Custom keys, and views reading them.
enum class Size3 { small, medium, large };
struct Size3Key {
    using Value = Size3;
    static Value defaultValue() { return Size3::small; }
};

struct Adaptive {
    AnyView body(const EnvironmentValues& environment) const {
        return environment.get<Size3Key>() == Size3::small ? AnyView(Circle()) : AnyView(Capsule());
    }
};

struct Badge : View<Badge> {
    explicit Badge(std::string title) : title_(std::move(title)) {}
    AnyView body() const { return Text(verbatim(title_)).font(points(20)); }
    std::string title_;
};

TEST(CustomViewTest, BodiesReadTheEnvironmentAndCarryTheirTypeName) {
    EXPECT_EQ(layOut(Adaptive{}, {10, 10}).find("Circle").size(), 1u);
    EXPECT_EQ(
        layOut(AnyView(Adaptive{}).environment<Size3Key>(Size3::large), {10, 10}).find("Capsule").size(), 1u);
    EnvironmentValues environment;
    environment.set<Size3Key>(Size3::medium);
    EXPECT_EQ(layOut(Adaptive{}, {10, 10}, environment).find("Capsule").size(), 1u);

    const LayoutResult badge = layOut(Badge("New").frame(64, 64), {64, 64});
    EXPECT_TRUE(framesEqual(only(badge, "Badge").frame, {17, 22, 30, 20}));
}

}  // namespace
}  // namespace ui
