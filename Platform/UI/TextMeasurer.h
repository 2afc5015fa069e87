#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "UI/ResolvedFont.h"

namespace ui {

struct FontMetrics {
    double ascent = 0;      // baseline below the top of a line box
    double descent = 0;     // bottom of the line box below the baseline
    double lineHeight = 0;  // distance between the baselines of neighbouring lines
    double capHeight = 0;   // height of capital letters above the baseline
    friend bool operator==(const FontMetrics&, const FontMetrics&) = default;
};

// One line of a wrapped text: the bytes [begin, end) of the text (trailing spaces and the line
// break included) and the width of its visible part.
struct LineBreak {
    std::size_t begin = 0;
    std::size_t end = 0;
    double width = 0;
    friend bool operator==(const LineBreak&, const LineBreak&) = default;
};

// A piece of one line as drawn: lines are normally one run; a measurer that lays out glyphs
// itself (tabular figures for a face without them) splits a line into runs at offsets.
struct TextRun {
    std::string text;
    double x = 0;  // from the left end of the line
    friend bool operator==(const TextRun&, const TextRun&) = default;
};

// How text is measured. Layout uses Pango in the product (PangoTextMeasurer) and a fixed-width
// measurer in tests (FixedWidthTextMeasurer); line limits, shrinking and truncation are layout's
// and work the same over either.
class TextMeasurer {
  public:
    virtual ~TextMeasurer() = default;

    [[nodiscard]] virtual FontMetrics metrics(const ResolvedFont& font) const = 0;

    // The advance width of `text` as one line.
    [[nodiscard]] virtual double width(std::string_view text, const ResolvedFont& font) const = 0;

    // `text` broken into lines no wider than `maxWidth` (nullopt: break at hard line breaks
    // only): at word boundaries, and within a word when it alone is too wide. Never empty: an
    // empty text is one empty line.
    [[nodiscard]] virtual std::vector<LineBreak> breakLines(std::string_view text, const ResolvedFont& font,
                                                            std::optional<double> maxWidth) const = 0;

    // How one line of `text` is drawn.
    [[nodiscard]] virtual std::vector<TextRun> runs(std::string_view text, const ResolvedFont& font) const {
        (void)font;
        return {TextRun{std::string(text), 0}};
    }
};

}  // namespace ui
