#pragma once

// Hand-built display lists for renderer tests and benchmarks: outlines as the shape views would
// produce them, and a medium-size widget picture assembled command by command.

#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "UI/DisplayList.h"

namespace ui::sample {

inline Path rectangle(const Rect& r) {
    Path path;
    path.moveTo({r.x, r.y});
    path.lineTo({r.maxX(), r.y});
    path.lineTo({r.maxX(), r.maxY()});
    path.lineTo({r.x, r.maxY()});
    path.close();
    return path;
}

// Appends a circular arc clockwise on screen from `from` to `to` radians (from 3 o'clock), as
// cubic Béziers of at most a quarter turn each.
inline void appendArc(Path& path, Point center, double radius, double from, double to, bool moveToStart) {
    const auto at = [&](double a) {
        return Point{center.x + radius * std::cos(a), center.y + radius * std::sin(a)};
    };
    if (moveToStart) {
        path.moveTo(at(from));
    } else {
        path.lineTo(at(from));
    }
    const int segments =
        std::max(1, static_cast<int>(std::ceil(std::abs(to - from) / (std::numbers::pi / 2))));
    const double step = (to - from) / segments;
    const double k = 4.0 / 3.0 * std::tan(step / 4) * radius;
    for (int i = 0; i < segments; ++i) {
        const double a = from + step * i;
        const double b = a + step;
        const Point p0 = at(a);
        const Point p3 = at(b);
        path.curveTo({p0.x - k * std::sin(a), p0.y + k * std::cos(a)},
                     {p3.x + k * std::sin(b), p3.y - k * std::cos(b)}, p3);
    }
}

inline Path arc(Point center, double radius, double from, double to) {
    Path path;
    appendArc(path, center, radius, from, to, true);
    return path;
}

inline Path circle(Point center, double radius) {
    Path path = arc(center, radius, 0, 2 * std::numbers::pi);
    path.close();
    return path;
}

inline Path capsule(const Rect& r) {
    const double radius = std::min(r.width, r.height) / 2;
    const double pi = std::numbers::pi;
    Path path;
    appendArc(path, {r.maxX() - radius, r.maxY() - radius}, radius, 0, pi / 2, true);
    appendArc(path, {r.x + radius, r.maxY() - radius}, radius, pi / 2, pi, false);
    appendArc(path, {r.x + radius, r.y + radius}, radius, pi, 3 * pi / 2, false);
    appendArc(path, {r.maxX() - radius, r.y + radius}, radius, 3 * pi / 2, 2 * pi, false);
    path.close();
    return path;
}

// Rotation by `angle` radians (clockwise on screen) about `center`.
inline Affine rotation(double angle, Point center) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return Affine{
        c, s, -s, c, center.x - c * center.x + s * center.y, center.y - s * center.x - c * center.y};
}

inline RGBA withAlpha(RGBA color, double alpha) {
    color.alpha *= alpha;
    return color;
}

inline double degrees(double d) {
    return d * std::numbers::pi / 180;
}

// The medium widget (364 × 170 pt) for a score of 92: three-stop base gradient, two radial glows,
// the ring (track, conic-gradient arc with round caps under a −90° rotation, score label), the
// title with a gradient fill, brand, disk bar with a gradient capsule, free-space and junk lines.
inline DisplayList mediumScene() {
    DisplayList list;
    list.size = {364, 170};
    auto& c = list.commands;
    const Rect whole{0, 0, 364, 170};
    const RGBA green{48 / 255.0, 209 / 255.0, 88 / 255.0, 1};
    const RGBA pink{1, 55 / 255.0, 95 / 255.0, 1};
    const RGBA white{1, 1, 1, 1};
    const RGBA clear{0, 0, 0, 0};

    c.emplace_back(BeginGroup{GroupRole::backdrop});
    c.emplace_back(FillCommand{
        rectangle(whole),
        LinearPaint{{0, 0},
                    {364, 170},
                    {{0, {0.05, 0.07, 0.20, 1}}, {0.5, {0.09, 0.16, 0.42, 1}}, {1, {0.25, 0.13, 0.48, 1}}}}});
    c.emplace_back(
        FillCommand{rectangle(whole),
                    RadialPaint{{0.95 * 364, -0.10 * 170},
                                0,
                                260,
                                {{0, withAlpha(green, 0.38)}, {0.5, withAlpha(green, 0.10)}, {1, clear}}}});
    c.emplace_back(
        FillCommand{rectangle(whole),
                    RadialPaint{{0.05 * 364, 1.15 * 170}, 0, 220, {{0, withAlpha(pink, 0.22)}, {1, clear}}}});
    c.emplace_back(EndGroup{});

    // Ring: a 92 pt frame at the leading content margin, stroke centre line 83 pt across.
    const Point center{16 + 46, 85};
    const double radius = 41.5;
    c.emplace_back(BeginGroup{GroupRole::accent});
    c.emplace_back(StrokeCommand{circle(center, radius), StrokeStyle{9}, withAlpha(green, 0.18)});
    const double end = degrees(92 * 360.0 / 100);
    c.emplace_back(PushTransform{rotation(degrees(-90), center)});
    c.emplace_back(StrokeCommand{arc(center, radius, 0, end), StrokeStyle{9, LineCap::round},
                                 ConicPaint{center, 0, end, {{0, withAlpha(green, 0.5)}, {1, green}}}});
    c.emplace_back(PopTransform{});
    c.emplace_back(TextCommand{"92",
                               ResolvedFont{"Quicksand, DejaVu Sans", 700, 29.7, true},
                               {center.x - 17, center.y + 10},
                               {center.x - 17, center.y - 18, 34, 36},
                               white});
    c.emplace_back(EndGroup{});

    // Column: title row, disk bar with the free-space line, junk line.
    const double x = 124;
    c.emplace_back(TextCommand{"Excellent",
                               ResolvedFont{"Quicksand, DejaVu Sans", 700, 17},
                               {x, 58},
                               {x, 42, 80, 21},
                               LinearPaint{{x, 42}, {x, 63}, {{0, white}, {1, green}}}});
    c.emplace_back(TextCommand{"Vexla",
                               ResolvedFont{"Inter, DejaVu Sans", 600, 11},
                               {316, 58},
                               {316, 47, 32, 13},
                               withAlpha(white, 0.6)});
    const Rect bar{x, 70, 224, 6};
    c.emplace_back(FillCommand{capsule(bar), withAlpha(white, 0.14)});
    const Rect used{x, 70, 224 * 0.75, 6};
    c.emplace_back(FillCommand{
        capsule(used),
        LinearPaint{
            {used.x, 73}, {used.maxX(), 73}, {{0, {0.25, 0.85, 1.0, 1}}, {1, {0.62, 0.38, 1.0, 1}}}}});
    c.emplace_back(TextCommand{"123.4 GB free of 494.4 GB",
                               ResolvedFont{"Inter, DejaVu Sans", 400, 12},
                               {x, 93},
                               {x, 80, 160, 15},
                               withAlpha(white, 0.7)});
    c.emplace_back(TextCommand{"2.15 GB of junk to clean",
                               ResolvedFont{"Inter, DejaVu Sans", 500, 12},
                               {x, 120},
                               {x, 107, 150, 15},
                               withAlpha(white, 0.85)});
    c.emplace_back(LinkRegion{whole, "vexlamac://open/health"});
    return list;
}

}  // namespace ui::sample
