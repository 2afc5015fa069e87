#include "UI/Views/ShapePath.h"
#include "UI/Angle.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace ui::detail {
namespace {

// Appends the arc of an ellipse (centre c, radii rx, ry) from angle a0 to a1 (radians, y down)
// as cubic Béziers of at most a quarter turn each.
void appendArc(Path& path, Point c, double rx, double ry, double a0, double a1, bool move) {
    const double sweep = a1 - a0;
    const int pieces =
        std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (std::numbers::pi / 2) - 1e-9)));
    const double step = sweep / pieces;
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    auto at = [&](double a) { return Point{c.x + rx * std::cos(a), c.y + ry * std::sin(a)}; };
    if (move) path.moveTo(at(a0));
    for (int i = 0; i < pieces; ++i) {
        const double s = a0 + step * i;
        const double e = s + step;
        const Point p0 = at(s);
        const Point p3 = at(e);
        const Point c1{p0.x - k * rx * std::sin(s), p0.y + k * ry * std::cos(s)};
        const Point c2{p3.x + k * rx * std::sin(e), p3.y - k * ry * std::cos(e)};
        path.curveTo(c1, c2, p3);
    }
}

Path arcOutline(Point c, double rx, double ry, double from, double to) {
    Path path;
    if (!normalizeTrim(from, to) || !(rx > 0) || !(ry > 0)) return path;
    appendArc(path, c, rx, ry, kFullTurn * from, kFullTurn * to, true);
    if (from == 0 && to == 1) path.close();
    return path;
}

// One corner in its own frame: `a` runs back along the incoming edge from the corner, `b` along
// the outgoing edge. Continuous corners use the smoothed curve that starts 1.52866 radii from
// the corner; circular ones a quarter circle.
struct CornerCurve {
    Point start;
    std::array<std::array<Point, 3>, 3> curves;  // control, control, end
    int count = 0;
};

constexpr double kContinuousExtent = 1.52866483;

CornerCurve continuousCorner() {
    return CornerCurve{
        {1.52866483, 0},
        {{{Point{1.08849296, 0}, Point{0.86840694, 0.02194787}, Point{0.63149379, 0.07491139}},
          {Point{0.37282383, 0.16577528}, Point{0.16577528, 0.37282383}, Point{0.07491139, 0.63149379}},
          {Point{0.02194787, 0.86840694}, Point{0, 1.08849296}, Point{0, 1.52866483}}}},
        3};
}

CornerCurve circularCorner() {
    constexpr double k = 0.5522847498;  // 4/3 (sqrt 2 - 1)
    return CornerCurve{{1, 0}, {{{Point{1 - k, 0}, Point{0, 1 - k}, Point{0, 1}}, {}, {}}}, 1};
}

}  // namespace

bool normalizeTrim(double& from, double& to) {
    from = std::isnan(from) ? 0 : std::clamp(from, 0.0, 1.0);
    to = std::isnan(to) ? 0 : std::clamp(to, 0.0, 1.0);
    return to > from;
}

Path circlePath(const Rect& rect, double from, double to) {
    const double r = std::min(rect.width, rect.height) / 2;
    return arcOutline(Point{rect.x + rect.width / 2, rect.y + rect.height / 2}, r, r, from, to);
}

Path ellipsePath(const Rect& rect, double from, double to) {
    return arcOutline(Point{rect.x + rect.width / 2, rect.y + rect.height / 2}, rect.width / 2,
                      rect.height / 2, from, to);
}

Path roundedRectanglePath(const Rect& rect, double cornerRadius, RoundedCornerStyle style) {
    Path path;
    if (!(rect.width > 0) || !(rect.height > 0) || !std::isfinite(rect.width) ||
        !std::isfinite(rect.height)) {
        return path;
    }
    const double radius = std::clamp(std::isfinite(cornerRadius) ? cornerRadius : 0.0, 0.0,
                                     std::min(rect.width, rect.height) / 2);
    const double right = rect.maxX();
    const double bottom = rect.maxY();
    path.moveTo({right, rect.y + rect.height / 2});
    if (radius <= 0) {
        path.lineTo({right, bottom});
        path.lineTo({rect.x, bottom});
        path.lineTo({rect.x, rect.y});
        path.lineTo({right, rect.y});
        path.close();
        return path;
    }
    const CornerCurve corner =
        style == RoundedCornerStyle::continuous ? continuousCorner() : circularCorner();
    const double extent = style == RoundedCornerStyle::continuous ? kContinuousExtent : 1.0;
    // Where a side is too short for the full curve, the curve is compressed along it so the
    // corners of that side meet in its middle (a capsule's rounded ends).
    const double scaleX = std::min(1.0, rect.width / 2 / (extent * radius));
    const double scaleY = std::min(1.0, rect.height / 2 / (extent * radius));

    struct Frame {
        Point corner;
        Point incoming;  // direction of travel before the corner
        Point outgoing;  // after it
        double scaleIn;
        double scaleOut;
    };
    // Clockwise from 3 o'clock: bottom-right, bottom-left, top-left, top-right.
    const Frame frames[4] = {{{right, bottom}, {0, 1}, {-1, 0}, scaleY, scaleX},
                             {{rect.x, bottom}, {-1, 0}, {0, -1}, scaleX, scaleY},
                             {{rect.x, rect.y}, {0, -1}, {1, 0}, scaleY, scaleX},
                             {{right, rect.y}, {1, 0}, {0, 1}, scaleX, scaleY}};
    for (const Frame& f : frames) {
        auto map = [&](Point p) {
            const double a = p.x * radius * f.scaleIn;
            const double b = p.y * radius * f.scaleOut;
            return Point{f.corner.x - a * f.incoming.x + b * f.outgoing.x,
                         f.corner.y - a * f.incoming.y + b * f.outgoing.y};
        };
        path.lineTo(map(corner.start));
        for (int i = 0; i < corner.count; ++i) {
            path.curveTo(map(corner.curves[i][0]), map(corner.curves[i][1]), map(corner.curves[i][2]));
        }
    }
    path.close();
    return path;
}

}  // namespace ui::detail
