#pragma once

#include <cairo.h>

#include "UI/DisplayList.h"
#include "UI/Rendering/Cairo/CairoPaint.h"
#include "UI/Text/PangoSupport.h"

namespace ui::cairo {

// Text runs shaped with Pango as one line each, on this thread's text context (the one layout
// measured them with). Solid text stays text (glyphs, selectable in PDF); gradients fill the glyph
// outlines.
class CairoTextPainter {
  public:
    void draw(cairo_t* cr, const TextCommand& text, const PaintColors& colors, double conicDensity);
};

}  // namespace ui::cairo
