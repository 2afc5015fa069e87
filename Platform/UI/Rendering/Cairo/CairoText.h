#pragma once

#include <cairo.h>

#include "UI/DisplayList.h"
#include "UI/Rendering/Cairo/CairoPaint.h"
#include "UI/Text/PangoSupport.h"

namespace ui::cairo {

// Text runs shaped with Pango as one line each, in the unhinted metrics they were measured with.
// Solid text stays text (glyphs, selectable in PDF); gradients fill the glyph outlines.
class CairoTextPainter {
  public:
    void draw(cairo_t* cr, const TextCommand& text, const PaintColors& colors, double conicDensity);

  private:
    pango::ContextPtr context_;  // made for the first text drawn
};

}  // namespace ui::cairo
