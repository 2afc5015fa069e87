// Shapes: the size they take, and their outlines (start, direction, trims, continuous corners).

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "Support/LayoutTestSupport.h"
#include "UI/Views/ShapePath.h"
#include "tests/UI/ViewTestSupport.h"

namespace ui {
namespace {

using namespace ui::testing;

// Checks outlines mostly by their end points: a shape is trimmed to a share of its outline, and
// the first and last points are compared with positions worked out by hand. This helper gives the
// last one, which is the third point of a curve and the first point of other elements. It needs a
// path that is not empty and does not end in a close element, so the tests use it on trimmed, open
// outlines. Since y grows downwards, clockwise from the trailing edge means going down first.
Point lastPoint(const Path& path) {
    const PathElement& last = path.elements.back();
    return last.kind == PathElement::Kind::curveTo ? last.points[2] : last.points[0];
}

TEST(ShapeOutlineTest, CircleStartsAtThreeOClockAndRunsClockwise) {
    const Rect frame{0, 0, 100, 60};  // the circle: centre (50, 30), radius 30
    struct Case {
        double to;
        Point end;
    };
    // A quarter turn goes from (80, 30) to the bottom at (50, 60). At 0.92 the angle is 331.2
    // degrees, which ends near (76.3, 15.5), just short of the start.
    for (const Case& c : {Case{0.25, {50, 60}}, Case{0.5, {20, 30}}, Case{0.75, {50, 0}},
                          Case{0.92,
                               {50 + 30 * std::cos(0.92 * 2 * std::numbers::pi),
                                30 + 30 * std::sin(0.92 * 2 * std::numbers::pi)}}}) {
        const Path path = Circle().trim(0, c.to).path(frame);
        // front() and back() are undefined on an empty path, so the test stops here first.
        ASSERT_FALSE(path.empty());
        EXPECT_TRUE(near(path.elements.front().points[0], {80, 30})) << c.to;
        EXPECT_TRUE(near(lastPoint(path), c.end)) << c.to;
        // A trimmed circle must stay open; a close element would draw a line back to its start.
        EXPECT_NE(path.elements.back().kind, PathElement::Kind::close);
    }
    const Path full = Circle().path(frame);
    EXPECT_EQ(full.elements.back().kind, PathElement::Kind::close);
}

TEST(ShapeOutlineTest, TrimIsLimitedToZeroToOneAndAnEmptyTrimDrawsNothing) {
    const Rect frame{0, 0, 40, 40};
    EXPECT_EQ(Circle().trim(-0.5, 2).path(frame), Circle().path(frame));
    EXPECT_EQ(Circle().trim(0, 1.7).path(frame), Circle().path(frame));
    // The pairs cover equal ends, reversed ends, an end that is limited to 0 and so meets the
    // start, and NaN.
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
    // Half the outline ends at the middle of the opposite side by symmetry. The trim runs along
    // curved ends, and the check allows 1e-3 there, against 1e-9 for the rectangle's straight
    // sides.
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
        // Control points are checked too: a Bézier curve lies within the hull of its points, so if
        // these are inside the frame, the curve is as well.
        for (const Point& p : e.points) {
            if (e.kind != PathElement::Kind::close) {
                EXPECT_GE(p.x, -1e-9);
                EXPECT_LE(p.x, 170 + 1e-9);
                EXPECT_GE(p.y, -1e-9);
                EXPECT_LE(p.y, 170 + 1e-9);
            }
        }
        // Keeps the furthest x reached by a line along the top edge. If there is none it stays 0
        // and the check below fails; that check expects 170 - 33.63 = 136.37, where a circular
        // corner would start at 148.
        if (e.kind == PathElement::Kind::lineTo && e.points[0].y == 0) {
            latestStraightX = std::max(latestStraightX, e.points[0].x);
        }
    }
    EXPECT_NEAR(latestStraightX, 170 - 22 * 1.52866483, 1e-6);
    // A continuous capsule still reaches the middle of its short sides.
    const Path capsule = Capsule(RoundedCornerStyle::continuous).path(Rect{0, 0, 60, 6});
    EXPECT_TRUE(near(capsule.elements.front().points[0], {60, 3}));
    bool touchesLeftMiddle = false;
    for (const PathElement& e : capsule.elements) {
        // points[2] is where a curve ends, so this looks for a curve that arrives at the middle of
        // the left side.
        if (e.kind == PathElement::Kind::curveTo && near(e.points[2], {0, 3})) touchesLeftMiddle = true;
    }
    EXPECT_TRUE(touchesLeftMiddle);
}

TEST(LayoutFrameTest, ShapesTakeTheProposalOrTenByTen) {
    EXPECT_TRUE(framesEqual(layOut(Circle(), {80, 40}).root.frame, {0, 0, 80, 40}));
    // fixedSize drops the proposal, so the circle falls back to 10 × 10 and is centred: (80 - 10)
    // / 2 = 35 and (40 - 10) / 2 = 15.
    EXPECT_TRUE(framesEqual(layOut(Circle().fixedSize(), {80, 40}).root.frame, {35, 15, 10, 10}));
}

TEST(ShapeOutlineTest, EllipseFillsItsFrameFromThreeOClockClockwise) {
    const Rect frame{0, 0, 100, 60};  // centre (50, 30), radii 50 and 30
    struct Case {
        double to;
        Point end;
    };
    // Unlike the circle in the same frame, the ellipse reaches both short sides: half the outline
    // ends at (0, 30), not (20, 30).
    for (const Case& c : {Case{0.25, {50, 60}}, Case{0.5, {0, 30}}, Case{0.75, {50, 0}}}) {
        const Path path = Ellipse().trim(0, c.to).path(frame);
        ASSERT_FALSE(path.empty());
        EXPECT_TRUE(near(path.elements.front().points[0], {100, 30})) << c.to;
        EXPECT_TRUE(near(lastPoint(path), c.end)) << c.to;
    }
    EXPECT_EQ(Ellipse().path(frame).elements.back().kind, PathElement::Kind::close);
    EXPECT_TRUE(framesEqual(only(layOut(Ellipse(), {80, 40}), "Ellipse").frame, {0, 0, 80, 40}));
}

}  // namespace
}  // namespace ui
