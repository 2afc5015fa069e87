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
// a layout measured once is the same at every scale and on every surface. Faces come from the
// application's font configuration (FontConfiguration.h).
ContextPtr createContext();
// The same on the given font map (tests compare font configurations with it).
ContextPtr createContext(PangoFontMap* map);

// This thread's context, made on first use: the measurer and the renderers share it, so the fonts
// found while measuring are the fonts drawn, and drawing never changes it (its matrix stays the
// identity; Cairo scales the glyphs to the surface).
PangoContext* threadContext();

FontDescriptionPtr describe(const ResolvedFont& font);

// The font of the first run of `layout`'s first line, owned by the layout; nothing when it is empty.
PangoFont* firstFont(PangoLayout* layout);

// A layout of `text` in `font` on `context`, with tabular figures when the font asks for them.
LayoutPtr createLayout(PangoContext* context, const ResolvedFont& font, std::string_view text);

}  // namespace ui::pango
