#include "UI/Rendering/Cairo/CairoSupport.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace ui::cairo {
namespace {

double unit(double v) {
    return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
}

}  // namespace

bool isFinite(Point p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}
bool isFinite(const Rect& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}
bool isFinite(const Path& path) {
    return std::all_of(path.elements.begin(), path.elements.end(), [](const PathElement& e) {
        return std::all_of(std::begin(e.points), std::end(e.points), [](Point p) { return isFinite(p); });
    });
}
bool isFinite(const Affine& a) {
    return std::isfinite(a.xx) && std::isfinite(a.yx) && std::isfinite(a.xy) && std::isfinite(a.yy) &&
           std::isfinite(a.x0) && std::isfinite(a.y0);
}

cairo_matrix_t toCairo(const Affine& a) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, a.xx, a.yx, a.xy, a.yy, a.x0, a.y0);
    return m;
}
Affine fromCairo(const cairo_matrix_t& m) {
    return Affine{m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
}

RGBA sanitized(const RGBA& c) {
    return RGBA{unit(c.red), unit(c.green), unit(c.blue), unit(c.alpha)};
}

std::optional<DeviceBounds> clippedDeviceBounds(cairo_t* cr, double x1, double y1, double x2, double y2) {
    double cx1 = 0, cy1 = 0, cx2 = 0, cy2 = 0;
    cairo_clip_extents(cr, &cx1, &cy1, &cx2, &cy2);
    x1 = std::max(x1, cx1);
    y1 = std::max(y1, cy1);
    x2 = std::min(x2, cx2);
    y2 = std::min(y2, cy2);
    if (!(x2 > x1) || !(y2 > y1)) return std::nullopt;
    // The box's corners in device space: under a rotation or skew its bounds are the corners'.
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    DeviceBounds bounds{kInfinity, kInfinity, -kInfinity, -kInfinity};
    for (const Point corner : {Point{x1, y1}, Point{x2, y1}, Point{x1, y2}, Point{x2, y2}}) {
        double x = corner.x, y = corner.y;
        cairo_user_to_device(cr, &x, &y);
        bounds.minX = std::min(bounds.minX, x);
        bounds.minY = std::min(bounds.minY, y);
        bounds.maxX = std::max(bounds.maxX, x);
        bounds.maxY = std::max(bounds.maxY, y);
    }
    return bounds;
}

void appendPath(cairo_t* cr, const Path& path) {
    for (const PathElement& e : path.elements) {
        switch (e.kind) {
            case PathElement::Kind::moveTo:
                cairo_move_to(cr, e.points[0].x, e.points[0].y);
                break;
            case PathElement::Kind::lineTo:
                cairo_line_to(cr, e.points[0].x, e.points[0].y);
                break;
            case PathElement::Kind::curveTo:
                cairo_curve_to(cr, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y, e.points[2].x,
                               e.points[2].y);
                break;
            case PathElement::Kind::close:
                cairo_close_path(cr);
                break;
        }
    }
}

}  // namespace ui::cairo
