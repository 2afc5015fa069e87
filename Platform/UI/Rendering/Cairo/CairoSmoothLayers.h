#pragma once

#include <cairo.h>

#include <cstddef>
#include <span>

#include "UI/DisplayList.h"
#include "UI/Rendering/Cairo/CairoPaint.h"

namespace ui::cairo {

// Fills of one rectangle laid one over another in paints whose colours change slowly from pixel to
// pixel (linear and radial gradients without hard stops, plain colours), as a widget's background
// of a base gradient and soft glows is drawn. Radial gradients cost a square root and a blend per
// pixel and layer, so the layers are drawn together at a fraction of the resolution and scaled up
// bilinearly: where no channel changes by more than a level or so across the fraction's span,
// the scaling cannot add more than that. The picture at full resolution is kept per thread for
// the next drawing of the same layers at the same place in the same colours, as a host draws the
// same background on every reload.
//
// Draws the run of such fills that starts at commands[0], under `cr`'s clip and matrix, and says
// how many commands it drew; 0 (nothing drawn) when they do not qualify or would not gain.
std::size_t paintSmoothLayers(cairo_t* cr, std::span<const DisplayCommand> commands,
                              const PaintColors& colors);

}  // namespace ui::cairo
