#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "UI/Environment.h"
#include "UI/ProposedSize.h"
#include "UI/ResolvedFont.h"
#include "UI/TextMeasurer.h"

namespace ui {

struct TextLayoutOptions {
    std::optional<int> lineLimit = std::nullopt;  // absent: no limit
    double minimumScaleFactor = 1.0;              // 0...1
    TextAlignment alignment = TextAlignment::leading;
};

struct TextLine {
    std::string text;     // as shown: visible part, "…" appended when cut short
    double x = 0;         // left end, relative to the text's frame (alignment applied)
    double baseline = 0;  // relative to the top of the text's frame
    double width = 0;
    std::vector<TextRun> runs;  // how the line is drawn
    friend bool operator==(const TextLine&, const TextLine&) = default;
};

// Text laid out for one proposal.
struct TextLayout {
    ResolvedFont font;  // after shrinking
    Size size;
    std::vector<TextLine> lines;
    bool truncated = false;
    double firstBaseline = 0;
    double lastBaseline = 0;

    [[nodiscard]] std::string shownText() const;  // lines joined with '\n'
};

// 1. Measure at the proposed width (unspecified or infinite: one unwrapped line per hard break).
// 2. The lines allowed are the line limit and as many as the proposed height holds (at least one).
// 3. If the text needs more lines (or a glyph is wider than the width), find the largest scale
//    down to minimumScaleFactor at which it fits (bisection to 0.5 %, then the exact fit checked).
// 4. If it still does not fit at the smallest scale, cut the last allowed line short with "…".
// 5. Align the lines in the box they make, which gives its size and baselines.
TextLayout layoutText(std::string_view text, const ResolvedFont& font, const ProposedSize& proposal,
                      const TextLayoutOptions& options, const TextMeasurer& measurer);

}  // namespace ui
