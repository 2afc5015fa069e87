#include "UI/PangoTextMeasurer.h"

#include <hb-ot.h>
#include <pango/pangofc-font.h>

#include <algorithm>
#include <cmath>

#include "UI/Text/UTF8Text.h"

namespace ui {
namespace {

constexpr double toPoints(int pangoUnits) {
    return static_cast<double>(pangoUnits) / PANGO_SCALE;
}
constexpr double kTolerance = 1e-6;

bool hasFeature(hb_face_t* face, hb_tag_t table, hb_tag_t feature) {
    unsigned int start = 0;
    std::array<hb_tag_t, 64> tags{};
    while (true) {
        unsigned int count = tags.size();
        const unsigned int total =
            hb_ot_layout_table_get_feature_tags(face, table, start, &count, tags.data());
        for (unsigned int i = 0; i < count; ++i) {
            if (tags[i] == feature) return true;
        }
        start += count;
        if (count == 0 || start >= total) return false;
    }
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The face's extents, as Pango gives them for its first font: HarfBuzz scales them to the size in
// Pango units. A face fontconfig transforms (a slant made up for a missing italic) is left to Pango.
FontMetrics lineMetrics(PangoFont* font) {
    int ascent = 0, descent = 0, height = 0;
    hb_font_t* hb = pango_font_get_hb_font(font);
    const FcPattern* pattern =
        PANGO_IS_FC_FONT(font) ? pango_fc_font_get_pattern(PANGO_FC_FONT(font)) : nullptr;
    FcMatrix* matrix = nullptr;
    const bool transformed =
        pattern == nullptr || (FcPatternGetMatrix(pattern, FC_MATRIX, 0, &matrix) == FcResultMatch &&
                               (matrix->xx != 1 || matrix->xy != 0 || matrix->yx != 0 || matrix->yy != 1));
    if (hb != nullptr && !transformed) {
        hb_font_extents_t extents{};
        hb_font_get_extents_for_direction(hb, HB_DIRECTION_LTR, &extents);
        ascent = extents.ascender;
        descent = -extents.descender;
        height = extents.ascender - extents.descender + extents.line_gap;
    } else if (PangoFontMetrics* metrics = pango_font_get_metrics(font, nullptr)) {
        ascent = pango_font_metrics_get_ascent(metrics);
        descent = pango_font_metrics_get_descent(metrics);
        height = pango_font_metrics_get_height(metrics);
        pango_font_metrics_unref(metrics);
    }
    FontMetrics result;
    result.ascent = toPoints(ascent);
    result.descent = toPoints(descent);
    result.lineHeight = height > 0 ? toPoints(height) : result.ascent + result.descent;
    return result;
}

}  // namespace

PangoTextMeasurer::PangoTextMeasurer()
    : context_(static_cast<PangoContext*>(g_object_ref(pango::threadContext()))) {}

const PangoTextMeasurer& PangoTextMeasurer::forThisThread() {
    thread_local const PangoTextMeasurer measurer;
    return measurer;
}

double PangoTextMeasurer::width(std::string_view text, const ResolvedFont& font) const {
    auto key = std::make_pair(keyOf(font), std::string(text));
    if (const auto found = widths_.find(key); found != widths_.end()) return found->second;
    const double result = measureWidth(text, font);
    if (widths_.size() >= kCacheLimit) widths_.clear();
    widths_.emplace(std::move(key), result);
    return result;
}

std::vector<LineBreak> PangoTextMeasurer::breakLines(std::string_view text, const ResolvedFont& font,
                                                     std::optional<double> maxWidth) const {
    if (maxWidth && !std::isfinite(*maxWidth)) maxWidth.reset();
    auto key = std::make_tuple(keyOf(font), maxWidth, std::string(text));
    if (const auto found = breaks_.find(key); found != breaks_.end()) return found->second;
    std::vector<LineBreak> result = measureBreaks(text, font, maxWidth);
    if (breaks_.size() >= kCacheLimit) breaks_.clear();
    breaks_.emplace(std::move(key), result);
    return result;
}

const PangoTextMeasurer::Face& PangoTextMeasurer::face(const ResolvedFont& font) const {
    const FaceKey key = keyOf(font);
    if (const auto found = faces_.find(key); found != faces_.end()) return found->second;

    Face result;
    // The face letters are set in, found as text finds it: loading the font by its description
    // would look it up for the context's language, which itemised text need not use, and a
    // fontset of its own costs a round of fontconfig's sorting.
    const pango::LayoutPtr sample = pango::createLayout(context_.get(), font, "x");
    PangoFont* loaded = pango::firstFont(sample.get());
    if (loaded != nullptr) result.metrics = lineMetrics(loaded);
    result.metrics.capHeight = 0.7 * font.size;
    if (loaded != nullptr) {
        if (hb_font_t* hb = pango_font_get_hb_font(loaded)) {
            hb_position_t capHeight = 0;
            // Pango scales its HarfBuzz fonts to the size in Pango units.
            if (hb_ot_metrics_get_position(hb, HB_OT_METRICS_TAG_CAP_HEIGHT, &capHeight) && capHeight > 0) {
                result.metrics.capHeight = toPoints(capHeight);
            }
            hb_face_t* hbFace = hb_font_get_face(hb);
            const hb_tag_t tnum = HB_TAG('t', 'n', 'u', 'm');
            result.emulatesTabularDigits = font.tabularDigits && !hasFeature(hbFace, HB_OT_TAG_GSUB, tnum) &&
                                           !hasFeature(hbFace, HB_OT_TAG_GPOS, tnum);
        }
    }
    if (result.emulatesTabularDigits) {
        for (int digit = 0; digit < 10; ++digit) {
            const char text[2] = {static_cast<char>('0' + digit), '\0'};
            const auto index = static_cast<std::size_t>(digit);
            result.digitAdvances[index] = pangoWidth(text, font);
        }
        // As type designers set tabular figures: every digit on the width of the zero.
        result.digitCell = result.digitAdvances[0];
    }
    return faces_.emplace(key, result).first->second;
}

FontMetrics PangoTextMeasurer::metrics(const ResolvedFont& font) const {
    return face(font).metrics;
}

double PangoTextMeasurer::pangoWidth(std::string_view text, const ResolvedFont& font) const {
    if (text.empty()) return 0;
    const pango::LayoutPtr layout = pango::createLayout(context_.get(), font, text);
    PangoRectangle logical{};
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    return toPoints(logical.width);
}

std::vector<TextRun> PangoTextMeasurer::cellRuns(std::string_view line, const ResolvedFont& font,
                                                 double& width) const {
    const Face& info = face(font);
    std::vector<TextRun> result;
    double x = 0;
    std::size_t i = 0;
    while (i < line.size()) {
        if (isDigit(line[i])) {
            const double advance = info.digitAdvances[static_cast<std::size_t>(line[i] - '0')];
            result.push_back(TextRun{std::string(1, line[i]), x + (info.digitCell - advance) / 2});
            x += info.digitCell;
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < line.size() && !isDigit(line[end])) ++end;
        const std::string_view piece = line.substr(i, end - i);
        result.push_back(TextRun{std::string(piece), x});
        x += pangoWidth(piece, font);
        i = end;
    }
    width = x;
    return result;
}

std::vector<TextRun> PangoTextMeasurer::runs(std::string_view text, const ResolvedFont& font) const {
    if (!face(font).emulatesTabularDigits || std::none_of(text.begin(), text.end(), isDigit)) {
        return {TextRun{std::string(text), 0}};
    }
    double width = 0;
    return cellRuns(text, font, width);
}

double PangoTextMeasurer::measureWidth(std::string_view text, const ResolvedFont& font) const {
    if (!face(font).emulatesTabularDigits || std::none_of(text.begin(), text.end(), isDigit)) {
        return pangoWidth(text, font);
    }
    return detail::widestLine(text, [&](std::string_view line) {
        double lineWidth = 0;
        (void)cellRuns(line, font, lineWidth);
        return lineWidth;
    });
}

// A layout that wraps and places clusters as the text is drawn: where digits are set in cells,
// each digit is given its cell's width (a shape of that width, in place of the glyph), so that
// line breaks and cluster positions are in the same advances as width() and runs().
pango::LayoutPtr PangoTextMeasurer::measuringLayout(std::string_view text, const ResolvedFont& font) const {
    pango::LayoutPtr layout = pango::createLayout(context_.get(), font, text);
    const Face& info = face(font);
    if (!info.emulatesTabularDigits || std::none_of(text.begin(), text.end(), isDigit)) return layout;
    const auto units = [](double points) { return static_cast<int>(std::lround(points * PANGO_SCALE)); };
    const int ascent = units(info.metrics.ascent);
    PangoRectangle cell{0, -ascent, units(info.digitCell), ascent + units(info.metrics.descent)};
    PangoAttrList* attributes = pango_attr_list_copy(pango_layout_get_attributes(layout.get()));
    if (attributes == nullptr) attributes = pango_attr_list_new();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!isDigit(text[i])) continue;
        PangoAttribute* shape = pango_attr_shape_new(&cell, &cell);
        shape->start_index = static_cast<guint>(i);
        shape->end_index = static_cast<guint>(i + 1);
        pango_attr_list_insert(attributes, shape);
    }
    pango_layout_set_attributes(layout.get(), attributes);
    pango_attr_list_unref(attributes);
    return layout;
}

// A line holding one word too wide: its clusters, greedily, as many to a line as fit (at least
// one).
void PangoTextMeasurer::splitTooWide(std::string_view text, const ResolvedFont& font, const LineBreak& line,
                                     double maxWidth, std::vector<LineBreak>& out) const {
    const std::string_view content = text.substr(line.begin, line.end - line.begin);
    const pango::LayoutPtr layout = measuringLayout(content, font);
    struct Cluster {
        std::size_t index;
        double x;
    };
    std::vector<Cluster> clusters;
    PangoLayoutIter* iter = pango_layout_get_iter(layout.get());
    do {
        PangoRectangle logical{};
        pango_layout_iter_get_cluster_extents(iter, nullptr, &logical);
        clusters.push_back(
            Cluster{static_cast<std::size_t>(pango_layout_iter_get_index(iter)), toPoints(logical.x)});
    } while (pango_layout_iter_next_cluster(iter));
    pango_layout_iter_free(iter);
    std::sort(clusters.begin(), clusters.end(),
              [](const Cluster& a, const Cluster& b) { return a.index < b.index; });
    clusters.push_back(Cluster{content.size(), toPoints([&] {
                                   PangoRectangle logical{};
                                   pango_layout_get_extents(layout.get(), nullptr, &logical);
                                   return logical.width;
                               }())});

    std::size_t first = 0;
    while (first + 1 < clusters.size()) {
        std::size_t last = first + 1;  // exclusive end cluster
        while (last + 1 < clusters.size()) {
            const std::size_t visibleEnd = last + 1;
            const std::string_view piece =
                content.substr(clusters[first].index, clusters[visibleEnd].index - clusters[first].index);
            if (detail::trimmedTrailingSpace(piece).empty()) break;
            if (clusters[visibleEnd].x - clusters[first].x > maxWidth + kTolerance) break;
            last = visibleEnd;
        }
        const std::size_t begin = line.begin + clusters[first].index;
        const std::size_t end = line.begin + clusters[last].index;
        const std::string_view visible = detail::trimmedTrailingSpace(text.substr(begin, end - begin));
        out.push_back(LineBreak{begin, end, width(visible, font)});
        first = last;
    }
}

std::vector<LineBreak> PangoTextMeasurer::measureBreaks(std::string_view text, const ResolvedFont& font,
                                                        std::optional<double> maxWidth) const {
    const bool wraps = maxWidth && std::isfinite(*maxWidth);
    const double limit = wraps ? std::max(0.0, *maxWidth) : 0.0;
    const pango::LayoutPtr layout = measuringLayout(text, font);
    if (wraps) {
        // A hair over the width, so a text measured at its own width wraps the same again.
        const double units = std::ceil(limit * PANGO_SCALE) + 1;
        pango_layout_set_width(layout.get(), static_cast<int>(std::min(units, 1e9)));
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD);
    }
    const bool cells = face(font).emulatesTabularDigits;
    std::vector<LineBreak> lines;
    for (GSList* item = pango_layout_get_lines_readonly(layout.get()); item != nullptr; item = item->next) {
        auto* line = static_cast<PangoLayoutLine*>(item->data);
        const auto begin = static_cast<std::size_t>(line->start_index);
        const std::string_view visible =
            detail::trimmedTrailingSpace(text.substr(begin, static_cast<std::size_t>(line->length)));
        double visibleWidth = 0;
        if (cells) {
            visibleWidth = width(visible, font);
        } else {
            int x = 0;
            pango_layout_line_index_to_x(line, line->start_index + static_cast<int>(visible.size()), FALSE,
                                         &x);
            visibleWidth = std::max(0.0, toPoints(x));
        }
        lines.push_back(LineBreak{begin, 0, visibleWidth});
    }
    if (lines.empty()) lines.push_back(LineBreak{0, 0, 0});
    // Each line runs up to the next one's start, so breaks and paragraph separators belong to it.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        lines[i].end = i + 1 < lines.size() ? lines[i + 1].begin : text.size();
    }
    if (!wraps) return lines;
    std::vector<LineBreak> result;
    result.reserve(lines.size());
    for (const LineBreak& line : lines) {
        if (line.width <= limit + kTolerance) {
            result.push_back(line);
        } else {
            splitTooWide(text, font, line, limit, result);
        }
    }
    return result;
}

}  // namespace ui
