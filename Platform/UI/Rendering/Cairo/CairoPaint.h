#pragma once

#include <cairo.h>

#include <functional>
#include <optional>
#include <vector>

#include "UI/Color.h"
#include "UI/DisplayList.h"
#include "UI/RenderOptions.h"

namespace ui::cairo {

// Colours as they are drawn in the state in force: the rendering mode's substitution for the
// innermost group, then the opacity that is multiplied into the paints.
struct PaintColors {
    const RenderOptions& options;
    std::optional<GroupRole> role;
    double alphaFactor = 1;

    [[nodiscard]] RGBA resolved(const RGBA& color) const;
    [[nodiscard]] std::vector<GradientStop> resolved(const std::vector<GradientStop>& stops) const;
};

enum class Operation { fill, stroke };

// Sets the line width, caps, joins, miter limit and dashes of `style`; false (and nothing to
// stroke) when the width is not a positive length.
bool setStrokeStyle(cairo_t* cr, const StrokeStyle& style);

// Fills or strokes the outline that `outline` appends to the current path with `paint`.
// `conicDensity` is the raster resolution of conic gradients in pixels per device unit.
void paintOutline(cairo_t* cr, const Paint& paint, Operation operation, const std::function<void()>& outline,
                  const PaintColors& colors, double conicDensity);

}  // namespace ui::cairo
