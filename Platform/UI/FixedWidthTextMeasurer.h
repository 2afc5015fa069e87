#pragma once

#include "UI/TextMeasurer.h"

namespace ui {

// A measurer with predictable numbers for layout tests: every code point is
// glyphWidth × font size wide, lines are lineHeight × size apart with the baseline at
// ascent × size. The defaults give, at 20 pt, glyphs 10 wide, lines 20 high, baseline 16.
// Lines break after spaces and at '\n'; a word too long for the line breaks between code points.
class FixedWidthTextMeasurer final : public TextMeasurer {
  public:
    struct Proportions {
        double glyphWidth = 0.5;
        double lineHeight = 1.0;
        double ascent = 0.8;
        double capHeight = 0.7;
    };

    FixedWidthTextMeasurer() = default;
    explicit FixedWidthTextMeasurer(Proportions proportions) : proportions_(proportions) {}

    [[nodiscard]] FontMetrics metrics(const ResolvedFont& font) const override;
    [[nodiscard]] double width(std::string_view text, const ResolvedFont& font) const override;
    [[nodiscard]] std::vector<LineBreak> breakLines(std::string_view text, const ResolvedFont& font,
                                                    std::optional<double> maxWidth) const override;

  private:
    Proportions proportions_;
};

}  // namespace ui
