#pragma once

#include "UI/DisplayList.h"
#include "UI/Geometry.h"
#include "UI/Shapes.h"

namespace ui::detail {

// Outlines of the built-in shapes in `rect`, starting at 3 o'clock and running clockwise on
// screen (y down). Fractions are clamped to 0...1; from >= to gives an empty path.
Path circlePath(const Rect& rect, double from, double to);
Path ellipsePath(const Rect& rect, double from, double to);
Path roundedRectanglePath(const Rect& rect, double cornerRadius, RoundedCornerStyle style);

// The part of `path` between the fractions `from` and `to` of its length (subpaths taken one
// after another, a close counted as the line back to the subpath's start).
Path trimPath(const Path& path, double from, double to);

// Clamps trim fractions; false when nothing is left.
bool normalizeTrim(double& from, double& to);

}  // namespace ui::detail
