#include "UI/PangoTextMeasurer.h"

#include <hb-ot.h>

#include <cmath>

#include "UI/UTF8Text.h"

namespace ui {
namespace {

constexpr double toPoints(int pangoUnits) {
    return static_cast<double>(pangoUnits) / PANGO_SCALE;
}

double capHeightOf(PangoContext* context, const FontSpec& font, double fallback) {
    const pango::FontDescriptionPtr description = pango::describe(font);
    PangoFont* loaded = pango_context_load_font(context, description.get());
    if (loaded == nullptr) return fallback;
    double result = fallback;
    if (hb_font_t* hb = pango_font_get_hb_font(loaded)) {
        hb_position_t position = 0;
        int xScale = 0, yScale = 0;
        hb_font_get_scale(hb, &xScale, &yScale);
        if (hb_ot_metrics_get_position(hb, HB_OT_METRICS_TAG_CAP_HEIGHT, &position) && yScale != 0 &&
            position > 0) {
            // Pango scales its HarfBuzz fonts to the size in Pango units.
            result = static_cast<double>(position) / PANGO_SCALE;
        }
    }
    g_object_unref(loaded);
    return result;
}

}  // namespace

PangoTextMeasurer::PangoTextMeasurer() : context_(pango::createContext()) {}

PangoTextMeasurer::PangoTextMeasurer(pango::ContextPtr context) : context_(std::move(context)) {}

FontMetrics PangoTextMeasurer::metrics(const FontSpec& font) const {
    const FontKey key{font.family, font.weight, font.size, font.tabularDigits};
    if (const auto found = metrics_.find(key); found != metrics_.end()) return found->second;
    const pango::FontDescriptionPtr description = pango::describe(font);
    PangoFontMetrics* pangoMetrics = pango_context_get_metrics(context_.get(), description.get(), nullptr);
    FontMetrics result;
    if (pangoMetrics != nullptr) {
        result.ascent = toPoints(pango_font_metrics_get_ascent(pangoMetrics));
        result.descent = toPoints(pango_font_metrics_get_descent(pangoMetrics));
        const double height = toPoints(pango_font_metrics_get_height(pangoMetrics));
        result.lineHeight = height > 0 ? height : result.ascent + result.descent;
        pango_font_metrics_unref(pangoMetrics);
    }
    result.capHeight = capHeightOf(context_.get(), font, 0.7 * font.size);
    metrics_.emplace(key, result);
    return result;
}

double PangoTextMeasurer::width(std::string_view text, const FontSpec& font) const {
    if (text.empty()) return 0;
    const pango::LayoutPtr layout = pango::createLayout(context_.get(), font, text);
    PangoRectangle logical{};
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    return toPoints(logical.width);
}

std::vector<LineBreak> PangoTextMeasurer::breakLines(std::string_view text, const FontSpec& font,
                                                     std::optional<double> maxWidth) const {
    std::vector<LineBreak> lines;
    const pango::LayoutPtr layout = pango::createLayout(context_.get(), font, text);
    if (maxWidth && std::isfinite(*maxWidth)) {
        // A hair over the width, so a text measured at its own width wraps the same again.
        const double units = std::ceil(std::max(0.0, *maxWidth) * PANGO_SCALE) + 1;
        pango_layout_set_width(layout.get(), static_cast<int>(std::min(units, 1e9)));
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    }
    for (GSList* item = pango_layout_get_lines_readonly(layout.get()); item != nullptr; item = item->next) {
        auto* line = static_cast<PangoLayoutLine*>(item->data);
        const auto begin = static_cast<std::size_t>(line->start_index);
        std::size_t end = begin + static_cast<std::size_t>(line->length);
        const std::string_view content = text.substr(begin, end - begin);
        const std::string_view visible = detail::trimmedTrailingSpace(content);
        int x = 0;
        pango_layout_line_index_to_x(line, line->start_index + static_cast<int>(visible.size()), FALSE, &x);
        lines.push_back(LineBreak{begin, end, std::max(0.0, toPoints(x))});
    }
    // Each line runs up to the next one's start, so breaks and paragraph separators belong to it.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) lines[i].end = lines[i + 1].begin;
    if (!lines.empty()) lines.back().end = text.size();
    if (lines.empty()) lines.push_back(LineBreak{0, text.size(), 0});
    return lines;
}

}  // namespace ui
