#include "UI/Rendering/Cairo/CairoText.h"

#include <glib.h>
#include <pango/pangocairo.h>

#include <string>
#include <string_view>

#include "UI/Rendering/Cairo/CairoSupport.h"

namespace ui::cairo {
namespace {

constexpr double kMaxFontSize = 2048;

// Pango warns about bytes that are not text.
std::string validText(std::string_view text) {
    std::string cleaned(text);
    std::erase(cleaned, '\0');
    if (g_utf8_validate(cleaned.data(), static_cast<gssize>(cleaned.size()), nullptr)) return cleaned;
    gchar* valid = g_utf8_make_valid(cleaned.data(), static_cast<gssize>(cleaned.size()));
    std::string result(valid);
    g_free(valid);
    return result;
}

}  // namespace

void CairoTextPainter::draw(cairo_t* cr, const TextCommand& text, const PaintColors& colors,
                            double conicDensity) {
    if (text.text.empty() || !isFinite(text.origin)) return;
    if (!(text.font.size > 0 && text.font.size <= kMaxFontSize)) return;
    // Laid out on the context it was measured with, as it was measured: the fonts are those layout
    // found, and glyph positions are in points; Cairo scales the glyphs to the surface. The line
    // is drawn from its baseline origin.
    const pango::LayoutPtr layout =
        pango::createLayout(pango::threadContext(), text.font, validText(text.text));
    pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout.get(), 0);
    if (line == nullptr) return;

    if (const RGBA* solid = std::get_if<RGBA>(&text.paint)) {
        const RGBA color = colors.resolved(*solid);
        if (color.alpha == 0) return;
        cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
        cairo_new_path(cr);
        cairo_move_to(cr, text.origin.x, text.origin.y);
        pango_cairo_show_layout_line(cr, line);
        cairo_new_path(cr);
        return;
    }
    paintOutline(
        cr, text.paint, Operation::fill,
        [&] {
            cairo_move_to(cr, text.origin.x, text.origin.y);
            pango_cairo_layout_line_path(cr, line);
        },
        colors, conicDensity);
}

}  // namespace ui::cairo
