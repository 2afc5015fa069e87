#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "UI/Views/ShapePath.h"

namespace ui::detail {
namespace {

Point lerp(Point a, Point b, double t) {
    return Point{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}
double distance(Point a, Point b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

// A piece of the outline: a line (c1 = p0, c2 = p3, isCurve false) or a cubic Bézier.
struct Segment {
    bool isCurve = false;
    bool startsSubpath = false;
    Point p0, c1, c2, p3;
    std::vector<double> lengths;  // cumulative length at t = i / samples, for curves

    static constexpr int samples = 32;

    [[nodiscard]] Point at(double t) const {
        if (!isCurve) return lerp(p0, p3, t);
        const Point a = lerp(p0, c1, t), b = lerp(c1, c2, t), c = lerp(c2, p3, t);
        const Point d = lerp(a, b, t), e = lerp(b, c, t);
        return lerp(d, e, t);
    }
    [[nodiscard]] double length() const { return isCurve ? lengths.back() : distance(p0, p3); }

    // The parameter at which the arc length from the start is `s`.
    [[nodiscard]] double parameter(double s) const {
        if (!isCurve) {
            const double total = length();
            return total > 0 ? std::clamp(s / total, 0.0, 1.0) : 0.0;
        }
        const auto it = std::lower_bound(lengths.begin(), lengths.end(), s);
        if (it == lengths.begin()) return 0;
        if (it == lengths.end()) return 1;
        const auto i = static_cast<int>(it - lengths.begin());
        const double before = lengths[static_cast<std::size_t>(i - 1)];
        const double span = *it - before;
        const double fraction = span > 0 ? (s - before) / span : 0;
        return (i - 1 + fraction) / samples;
    }

    // The part between parameters t0 and t1, appended to `path` (its start point already there).
    void appendPart(Path& path, double t0, double t1) const {
        if (!isCurve) {
            path.lineTo(at(t1));
            return;
        }
        // de Casteljau: cut at t1, then the left piece at t0 / t1.
        auto split = [](const std::array<Point, 4>& q, double t, bool keepLeft) {
            const Point a = lerp(q[0], q[1], t), b = lerp(q[1], q[2], t), c = lerp(q[2], q[3], t);
            const Point d = lerp(a, b, t), e = lerp(b, c, t), f = lerp(d, e, t);
            return keepLeft ? std::array<Point, 4>{q[0], a, d, f} : std::array<Point, 4>{f, e, c, q[3]};
        };
        std::array<Point, 4> q{p0, c1, c2, p3};
        if (t1 < 1) q = split(q, t1, true);
        if (t0 > 0 && t1 > 0) q = split(q, t0 / t1, false);
        path.curveTo(q[1], q[2], q[3]);
    }
};

std::vector<Segment> segmentsOf(const Path& path) {
    std::vector<Segment> segments;
    Point current, subpathStart;
    bool pendingMove = true;
    for (const PathElement& element : path.elements) {
        switch (element.kind) {
            case PathElement::Kind::moveTo:
                current = subpathStart = element.points[0];
                pendingMove = true;
                break;
            case PathElement::Kind::lineTo:
            case PathElement::Kind::close: {
                const Point end = element.kind == PathElement::Kind::close ? subpathStart : element.points[0];
                segments.push_back(Segment{false, pendingMove, current, current, end, end, {}});
                pendingMove = false;
                current = end;
                break;
            }
            case PathElement::Kind::curveTo: {
                Segment s{true, pendingMove, current, element.points[0], element.points[1], element.points[2],
                          {}};
                s.lengths.reserve(Segment::samples + 1);
                double total = 0;
                Point previous = current;
                s.lengths.push_back(0);
                for (int i = 1; i <= Segment::samples; ++i) {
                    const Point p = s.at(static_cast<double>(i) / Segment::samples);
                    total += distance(previous, p);
                    s.lengths.push_back(total);
                    previous = p;
                }
                segments.push_back(std::move(s));
                pendingMove = false;
                current = element.points[2];
                break;
            }
        }
    }
    return segments;
}

}  // namespace

Path trimPath(const Path& path, double from, double to) {
    if (!normalizeTrim(from, to)) return Path{};
    if (from == 0 && to == 1) return path;
    const std::vector<Segment> segments = segmentsOf(path);
    double total = 0;
    for (const Segment& s : segments) total += s.length();
    if (!(total > 0)) return Path{};
    const double start = from * total;
    const double end = to * total;

    Path result;
    double position = 0;
    bool drawing = false;
    for (const Segment& s : segments) {
        const double length = s.length();
        const double segmentEnd = position + length;
        if (segmentEnd >= start && position <= end && length > 0) {
            const double t0 = s.parameter(std::max(0.0, start - position));
            const double t1 = s.parameter(std::min(length, end - position));
            if (!drawing || s.startsSubpath) {
                result.moveTo(s.at(t0));
                drawing = true;
            }
            if (t1 > t0) s.appendPart(result, t0, t1);
        }
        position = segmentEnd;
        if (position > end) break;
    }
    return result;
}

}  // namespace ui::detail
