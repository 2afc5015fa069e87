#pragma once

#include <cairo.h>

#include "UI/DisplayList.h"
#include "UI/RenderOptions.h"

namespace ui {

// What a Cairo context draws into, for the few things that differ between surfaces.
struct CairoTarget {
    enum class Kind { raster, svg, pdf };
    Kind kind = Kind::raster;
    // Raster pixels per device unit for conic gradients: 1 on bitmaps (already in pixels), the
    // render scale on vector surfaces, whose device unit is the point.
    double conicDensity = 1;
    // Whether layers of smooth paint may be drawn at a reduced resolution and kept between
    // drawings (CairoSmoothLayers.h): bitmaps only, vector documents keep their gradients.
    bool reducesSmoothLayers = false;
};

// Draws every command of `list` with `cr`, whose current matrix maps points to device space.
// Malformed commands (non-finite numbers, negative radii, a singular transform, unbalanced pops)
// draw nothing and leave the rest of the list unaffected; `cr` is left as it was given.
void drawDisplayList(cairo_t* cr, const DisplayList& list, const RenderOptions& options,
                     const CairoTarget& target);

}  // namespace ui
