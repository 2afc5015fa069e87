#include "UI/TextLayout.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "UI/UTF8Text.h"

namespace ui {
namespace {

constexpr std::string_view ellipsis = "\xE2\x80\xA6";  // "…"
constexpr double tolerance = 1e-6;

struct Constraints {
    std::optional<double> width;   // finite, or absent: no wrapping
    std::optional<double> height;  // finite, or absent: no limit
    std::optional<int> lineLimit;
};

ResolvedFont scaled(const ResolvedFont& font, double scale) {
    ResolvedFont result = font;
    result.size = font.size * scale;
    return result;
}

std::optional<double> finiteLength(std::optional<double> length) {
    if (!length || !std::isfinite(*length)) return std::nullopt;
    return std::max(0.0, *length);
}

// Lines allowed in `font`: the line limit, and as many as the height holds (at least one).
std::size_t allowedLines(const Constraints& constraints, const FontMetrics& metrics) {
    std::size_t allowed = constraints.lineLimit
                              ? static_cast<std::size_t>(std::max(1, *constraints.lineLimit))
                              : static_cast<std::size_t>(-1);
    if (constraints.height && metrics.lineHeight > 0) {
        const double extra = *constraints.height - (metrics.ascent + metrics.descent);
        const double fitting = extra < 0 ? 1.0 : std::floor(extra / metrics.lineHeight + tolerance) + 1;
        allowed = std::min(allowed, static_cast<std::size_t>(std::max(1.0, std::min(fitting, 1e9))));
    }
    return allowed;
}

// A line that ends inside a word: the break separates two characters that are neither space nor
// punctuation. Text that may still shrink prefers a smaller size to such a break.
bool breaksInsideWord(std::string_view text, const std::vector<LineBreak>& lines) {
    auto wordCharacter = [](unsigned char c) { return c >= 0x80 || std::isalnum(c) != 0; };
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        const std::size_t end = lines[i].end;
        if (end == 0 || end >= text.size() || lines[i + 1].begin != end) continue;
        if (wordCharacter(static_cast<unsigned char>(text[end - 1])) &&
            wordCharacter(static_cast<unsigned char>(text[end])))
            return true;
    }
    return false;
}

struct Attempt {
    std::vector<LineBreak> lines;
    FontMetrics metrics;
    std::size_t allowed = 0;
    bool fits = false;
};

Attempt attempt(std::string_view text, const ResolvedFont& font, const Constraints& constraints,
                const TextMeasurer& measurer) {
    Attempt result;
    result.metrics = measurer.metrics(font);
    result.lines = measurer.breakLines(text, font, constraints.width);
    result.allowed = allowedLines(constraints, result.metrics);
    result.fits = result.lines.size() <= result.allowed;
    if (constraints.width) {
        for (const LineBreak& line : result.lines) {
            if (line.width > *constraints.width + tolerance) result.fits = false;
        }
    }
    return result;
}

// The longest start of `rest` that fits `width` with "…" after it (at least the ellipsis).
std::string truncatedLine(std::string_view rest, const ResolvedFont& font, std::optional<double> width,
                          const TextMeasurer& measurer, double& lineWidth) {
    // Nothing after a hard break is shown on this line.
    if (const auto newline = rest.find('\n'); newline != std::string_view::npos)
        rest = rest.substr(0, newline);
    auto candidate = [&](std::size_t end) {
        return std::string(detail::trimmedTrailingSpace(rest.substr(0, end))) + std::string(ellipsis);
    };
    if (!width) {
        std::string shown = candidate(rest.size());
        lineWidth = measurer.width(shown, font);
        return shown;
    }
    std::vector<std::size_t> boundaries{0};
    for (std::size_t i = 0; i < rest.size();) {
        i = detail::nextCodePoint(rest, i);
        boundaries.push_back(i);
    }
    // Bisection for the last boundary whose candidate fits.
    std::size_t lo = 0, hi = boundaries.size() - 1;
    while (lo < hi) {
        const std::size_t mid = (lo + hi + 1) / 2;
        if (measurer.width(candidate(boundaries[mid]), font) <= *width + tolerance) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    std::string shown = candidate(boundaries[lo]);
    lineWidth = measurer.width(shown, font);
    return shown;
}

}  // namespace

std::string TextLayout::shownText() const {
    std::string result;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) result += '\n';
        result += lines[i].text;
    }
    return result;
}

TextLayout layoutText(std::string_view text, const ResolvedFont& font, const ProposedSize& proposal,
                      const TextLayoutOptions& options, const TextMeasurer& measurer) {
    TextLayout layout;
    layout.font = font;
    if (!std::isfinite(layout.font.size) || layout.font.size < 0) layout.font.size = 0;
    if (text.empty()) return layout;

    const Constraints constraints{finiteLength(proposal.width), finiteLength(proposal.height),
                                  options.lineLimit};
    const double minimumScale =
        std::isfinite(options.minimumScaleFactor) ? std::clamp(options.minimumScaleFactor, 0.0, 1.0) : 1.0;

    // 1-2. At full size.
    Attempt chosen = attempt(text, layout.font, constraints, measurer);
    double scale = 1.0;
    // Shrinking text keeps its words whole while it can: a break inside a word counts as not
    // fitting until the minimum scale, where breaking is all that is left.
    const bool mayShrink = minimumScale < 1.0;
    auto fitsWhole = [&](const Attempt& a) { return a.fits && !breaksInsideWord(text, a.lines); };
    if (mayShrink && chosen.fits && !fitsWhole(chosen)) chosen.fits = false;
    // 3. The largest scale down to the minimum at which the text fits.
    if (!chosen.fits && minimumScale < 1.0) {
        Attempt smallest = attempt(text, scaled(layout.font, minimumScale), constraints, measurer);
        if (!fitsWhole(smallest)) {
            chosen = std::move(smallest);
            scale = minimumScale;
        } else {
            double lo = minimumScale, hi = 1.0;
            Attempt best = std::move(smallest);
            while (hi - lo > 0.005) {
                const double mid = (lo + hi) / 2;
                Attempt trial = attempt(text, scaled(layout.font, mid), constraints, measurer);
                if (fitsWhole(trial)) {
                    lo = mid;
                    best = std::move(trial);
                } else {
                    hi = mid;
                }
            }
            chosen = std::move(best);
            scale = lo;
        }
    }
    layout.font = scaled(layout.font, scale);
    const FontMetrics& metrics = chosen.metrics;

    // 4. Lines as shown; the last allowed one cut short with "…" when the text does not fit.
    const std::size_t shownCount = std::min(chosen.lines.size(), chosen.allowed);
    for (std::size_t i = 0; i < shownCount; ++i) {
        const LineBreak& line = chosen.lines[i];
        TextLine shown;
        shown.width = line.width;
        const bool last = i + 1 == shownCount;
        // Cut when lines are left over, or when the last line itself is too wide (a glyph wider
        // than the width on an earlier line cannot be helped and is left as it is).
        const bool overflows = constraints.width && line.width > *constraints.width + tolerance;
        const bool cut = last && (chosen.lines.size() > shownCount || overflows);
        if (cut) {
            shown.text =
                truncatedLine(text.substr(line.begin), layout.font, constraints.width, measurer, shown.width);
            layout.truncated = true;
        } else {
            shown.text =
                std::string(detail::trimmedTrailingSpace(text.substr(line.begin, line.end - line.begin)));
        }
        shown.baseline = metrics.ascent + metrics.lineHeight * static_cast<double>(i);
        shown.runs = measurer.runs(shown.text, layout.font);
        layout.lines.push_back(std::move(shown));
    }

    double width = 0;
    for (const TextLine& line : layout.lines) width = std::max(width, line.width);
    for (TextLine& line : layout.lines) {
        switch (options.alignment) {
            case TextAlignment::leading:
                line.x = 0;
                break;
            case TextAlignment::center:
                line.x = (width - line.width) / 2;
                break;
            case TextAlignment::trailing:
                line.x = width - line.width;
                break;
        }
    }
    const double count = static_cast<double>(layout.lines.size());
    layout.size =
        Size{width,
             layout.lines.empty() ? 0 : metrics.ascent + metrics.descent + metrics.lineHeight * (count - 1)};
    layout.firstBaseline = layout.lines.empty() ? 0 : layout.lines.front().baseline;
    layout.lastBaseline = layout.lines.empty() ? 0 : layout.lines.back().baseline;
    return layout;
}

}  // namespace ui
