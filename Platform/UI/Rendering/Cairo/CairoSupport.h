#pragma once

#include <cairo.h>

#include <memory>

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

// Appends `path` to the current path of `cr`.
void appendPath(cairo_t* cr, const Path& path);

}  // namespace ui::cairo
