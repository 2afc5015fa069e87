#pragma once

#include <cairo.h>

#include <memory>
#include <optional>

#include "UI/Color.h"
#include "UI/DisplayList.h"
#include "UI/Geometry.h"

namespace ui::cairo {

struct PatternDestroy {
    void operator()(cairo_pattern_t* pattern) const { cairo_pattern_destroy(pattern); }
};
struct SurfaceDestroy {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using PatternPtr = std::unique_ptr<cairo_pattern_t, PatternDestroy>;
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDestroy>;

// Cairo stops drawing altogether on some non-finite input, so commands are checked first.
bool isFinite(Point p);
bool isFinite(const Rect& r);
bool isFinite(const Path& path);
bool isFinite(const Affine& a);

cairo_matrix_t toCairo(const Affine& a);
Affine fromCairo(const cairo_matrix_t& m);

// Every component clamped to 0...1 (non-finite ones to 0).
RGBA sanitized(const RGBA& c);

// The device-space bounds (unrounded: minX, minY, maxX, maxY) of the user-space box x1...x2 ×
// y1...y2 where it meets the clip in force; nothing when they do not meet. Bounds may be
// non-finite for a degenerate matrix: callers check them.
struct DeviceBounds {
    double minX, minY, maxX, maxY;
};
std::optional<DeviceBounds> clippedDeviceBounds(cairo_t* cr, double x1, double y1, double x2, double y2);

// Appends `path` to the current path of `cr`.
void appendPath(cairo_t* cr, const Path& path);

}  // namespace ui::cairo
