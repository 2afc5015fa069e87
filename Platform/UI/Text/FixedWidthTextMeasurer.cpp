#include "UI/FixedWidthTextMeasurer.h"

#include "UI/Text/UTF8Text.h"

namespace ui {

FontMetrics FixedWidthTextMeasurer::metrics(const ResolvedFont& font) const {
    const double ascent = kAscent * font.size;
    const double lineHeight = kLineHeight * font.size;
    return FontMetrics{ascent, lineHeight - ascent, lineHeight, kCapHeight * font.size};
}

double FixedWidthTextMeasurer::width(std::string_view text, const ResolvedFont& font) const {
    return detail::widestLine(text, [&](std::string_view line) {
        return static_cast<double>(detail::codePointCount(line)) * kGlyphWidth * font.size;
    });
}

// Greedy: words (with their trailing spaces) while the visible part fits; a word too wide for a
// line of its own is broken between code points.
std::vector<LineBreak> FixedWidthTextMeasurer::breakLines(std::string_view text, const ResolvedFont& font,
                                                          std::optional<double> maxWidth) const {
    const double glyph = kGlyphWidth * font.size;
    auto visibleWidth = [&](std::size_t begin, std::size_t end) {
        return static_cast<double>(
                   detail::codePointCount(detail::trimmedTrailingSpace(text.substr(begin, end - begin)))) *
               glyph;
    };
    auto fits = [&](std::size_t begin, std::size_t end) {
        return !maxWidth || visibleWidth(begin, end) <= *maxWidth + 1e-9;
    };

    std::vector<LineBreak> lines;
    std::size_t lineStart = 0;
    std::size_t position = 0;
    while (true) {
        if (position >= text.size()) {
            lines.push_back(LineBreak{lineStart, text.size(), visibleWidth(lineStart, text.size())});
            break;
        }
        if (text[position] == '\n') {
            lines.push_back(LineBreak{lineStart, position + 1, visibleWidth(lineStart, position)});
            lineStart = position = position + 1;
            if (position >= text.size()) {
                lines.push_back(LineBreak{lineStart, lineStart, 0});
                break;
            }
            continue;
        }
        // The next word and the spaces after it.
        std::size_t wordEnd = position;
        while (wordEnd < text.size() && !detail::isBreakingSpace(text[wordEnd])) {
            wordEnd = detail::nextCodePoint(text, wordEnd);
        }
        while (wordEnd < text.size() && (text[wordEnd] == ' ' || text[wordEnd] == '\t')) ++wordEnd;
        if (fits(lineStart, wordEnd)) {
            position = wordEnd;
            continue;
        }
        if (position > lineStart) {  // the word goes to a new line
            lines.push_back(LineBreak{lineStart, position, visibleWidth(lineStart, position)});
            lineStart = position;
            continue;
        }
        // A word alone too wide: as many code points as fit, at least one.
        std::size_t end = detail::nextCodePoint(text, position);
        while (end < wordEnd && fits(lineStart, detail::nextCodePoint(text, end))) {
            end = detail::nextCodePoint(text, end);
        }
        lines.push_back(LineBreak{lineStart, end, visibleWidth(lineStart, end)});
        lineStart = position = end;
    }
    return lines;
}

}  // namespace ui
