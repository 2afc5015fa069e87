#pragma once

#include "UI/TextMeasurer.h"

namespace ui {

// A measurer with predictable numbers for layout tests: every code point is half the font size
// wide, lines are the font size apart with the baseline at 0.8 of it and capitals 0.7 of it high:
// at 20 pt, glyphs 10 wide, lines 20 high, baseline 16. Lines break after spaces and at '\n'; a
// word too long for the line breaks between code points.
class FixedWidthTextMeasurer final : public TextMeasurer {
  public:
    [[nodiscard]] FontMetrics metrics(const ResolvedFont& font) const override;
    [[nodiscard]] double width(std::string_view text, const ResolvedFont& font) const override;
    [[nodiscard]] std::vector<LineBreak> breakLines(std::string_view text, const ResolvedFont& font,
                                                    std::optional<double> maxWidth) const override;

  private:
    // Shares of the font size.
    static constexpr double kGlyphWidth = 0.5;
    static constexpr double kLineHeight = 1.0;
    static constexpr double kAscent = 0.8;
    static constexpr double kCapHeight = 0.7;
};

}  // namespace ui
