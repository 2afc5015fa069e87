#pragma once

#include <pango/pangocairo.h>

#include <memory>
#include <string_view>

#include "UI/ResolvedFont.h"

namespace ui::pango {

struct GObjectUnref {
    void operator()(void* object) const;
};
struct FontDescriptionFree {
    void operator()(PangoFontDescription* description) const;
};

using ContextPtr = std::unique_ptr<PangoContext, GObjectUnref>;
using LayoutPtr = std::unique_ptr<PangoLayout, GObjectUnref>;
using FontDescriptionPtr = std::unique_ptr<PangoFontDescription, FontDescriptionFree>;

// A context for measuring and drawing in widget units: 1 pt = 1 unit, metrics unhinted so that
// a layout measured once is the same at every scale and on every surface.
ContextPtr createContext();

FontDescriptionPtr describe(const ResolvedFont& font);

// A layout of `text` in `font` on `context`, with tabular figures when the font asks for them.
LayoutPtr createLayout(PangoContext* context, const ResolvedFont& font, std::string_view text);

// Makes a Cairo context draw with the same unhinted metrics as createContext().
void prepareCairo(cairo_t* cr, PangoLayout* layout);

}  // namespace ui::pango
