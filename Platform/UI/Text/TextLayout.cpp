#include "UI/Text/TextLayout.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "UI/Text/UTF8Text.h"

namespace ui {
namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // "…"
constexpr double kTolerance = 1e-6;
// Shrinking stops once the largest fitting scale is known to within this.
constexpr double kScalePrecision = 0.005;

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
        const double fitting = extra < 0 ? 1.0 : std::floor(extra / metrics.lineHeight + kTolerance) + 1;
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
            wordCharacter(static_cast<unsigned char>(text[end]))) {
            return true;
        }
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
            if (line.width > *constraints.width + kTolerance) result.fits = false;
        }
    }
    return result;
}

// The longest start of `rest` that fits `width` with "…" after it (at least the ellipsis).
std::string truncatedLine(std::string_view rest, const ResolvedFont& font, std::optional<double> width,
                          const TextMeasurer& measurer, double& lineWidth) {
    // Nothing after a hard break is shown on this line.
    if (const auto newline = rest.find('\n'); newline != std::string_view::npos) {
        rest = rest.substr(0, newline);
    }
    auto candidate = [&](std::size_t end) {
        return std::string(detail::trimmedTrailingSpace(rest.substr(0, end))) + std::string(kEllipsis);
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
        if (measurer.width(candidate(boundaries[mid]), font) <= *width + kTolerance) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    std::string shown = candidate(boundaries[lo]);
    lineWidth = measurer.width(shown, font);
    return shown;
}

// Lays out one text for one proposal; run() is the list of steps.
class TextLayouter {
  public:
    TextLayouter(std::string_view text, const ResolvedFont& font, const ProposedSize& proposal,
                 const TextLayoutOptions& options, const TextMeasurer& measurer)
        : text_(text),
          font_(font),
          constraints_{finiteLength(proposal.width), finiteLength(proposal.height), options.lineLimit},
          minimumScale_(std::isfinite(options.minimumScaleFactor)
                            ? std::clamp(options.minimumScaleFactor, 0.0, 1.0)
                            : 1.0),
          alignment_(options.alignment),
          measurer_(measurer) {
        if (!std::isfinite(font_.size) || font_.size < 0) font_.size = 0;
    }

    TextLayout run() {
        TextLayout layout;
        layout.font = font_;
        if (text_.empty()) return layout;
        // 1-2. At full size: the lines at the proposed width, and the lines allowed.
        Fit fit = fitAtFullSize();
        // 3. The largest scale down to the minimum at which the text fits.
        if (!fit.attempt.fits && mayShrink()) fit = largestFittingScale();
        layout.font = scaled(font_, fit.scale);
        // 4. Lines as shown; the last allowed one cut short with "…" when the text does not fit.
        layout.lines = shownLines(fit.attempt, layout.font, layout.truncated);
        // 5. The lines aligned in the box they make, which gives its size and baselines.
        alignLines(layout.lines);
        measureBox(layout, fit.attempt.metrics);
        return layout;
    }

  private:
    struct Fit {
        Attempt attempt;
        double scale = 1.0;
    };

    [[nodiscard]] bool mayShrink() const { return minimumScale_ < 1.0; }

    [[nodiscard]] Attempt attemptAt(double scale) const {
        return attempt(text_, scaled(font_, scale), constraints_, measurer_);
    }

    // Shrinking text keeps its words whole while it can: a break inside a word counts as not
    // fitting until the minimum scale, where breaking is all that is left.
    [[nodiscard]] bool fitsWhole(const Attempt& a) const {
        return a.fits && !breaksInsideWord(text_, a.lines);
    }

    [[nodiscard]] Fit fitAtFullSize() const {
        Attempt full = attempt(text_, font_, constraints_, measurer_);
        if (mayShrink() && full.fits && !fitsWhole(full)) full.fits = false;
        return Fit{std::move(full), 1.0};
    }

    // Bisection between the minimum scale and full size, once the minimum is known to fit.
    [[nodiscard]] Fit largestFittingScale() const {
        Attempt smallest = attemptAt(minimumScale_);
        if (!fitsWhole(smallest)) return Fit{std::move(smallest), minimumScale_};
        double lo = minimumScale_, hi = 1.0;
        Attempt best = std::move(smallest);
        while (hi - lo > kScalePrecision) {
            const double mid = (lo + hi) / 2;
            Attempt trial = attemptAt(mid);
            if (fitsWhole(trial)) {
                lo = mid;
                best = std::move(trial);
            } else {
                hi = mid;
            }
        }
        return Fit{std::move(best), lo};
    }

    [[nodiscard]] std::vector<TextLine> shownLines(const Attempt& chosen, const ResolvedFont& font,
                                                   bool& truncated) const {
        std::vector<TextLine> lines;
        const FontMetrics& metrics = chosen.metrics;
        const std::size_t shownCount = std::min(chosen.lines.size(), chosen.allowed);
        for (std::size_t i = 0; i < shownCount; ++i) {
            const LineBreak& line = chosen.lines[i];
            TextLine shown;
            shown.width = line.width;
            const bool last = i + 1 == shownCount;
            // Cut when lines are left over, or when the last line itself is too wide (a glyph wider
            // than the width on an earlier line cannot be helped and is left as it is).
            const bool overflows = constraints_.width && line.width > *constraints_.width + kTolerance;
            const bool cut = last && (chosen.lines.size() > shownCount || overflows);
            if (cut) {
                shown.text =
                    truncatedLine(text_.substr(line.begin), font, constraints_.width, measurer_, shown.width);
                truncated = true;
            } else {
                shown.text = std::string(
                    detail::trimmedTrailingSpace(text_.substr(line.begin, line.end - line.begin)));
            }
            shown.baseline = metrics.ascent + metrics.lineHeight * static_cast<double>(i);
            shown.runs = measurer_.runs(shown.text, font);
            lines.push_back(std::move(shown));
        }
        return lines;
    }

    void alignLines(std::vector<TextLine>& lines) const {
        const double width = widest(lines);
        for (TextLine& line : lines) {
            switch (alignment_) {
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
    }

    static void measureBox(TextLayout& layout, const FontMetrics& metrics) {
        const double count = static_cast<double>(layout.lines.size());
        layout.size = Size{
            widest(layout.lines),
            layout.lines.empty() ? 0 : metrics.ascent + metrics.descent + metrics.lineHeight * (count - 1)};
        layout.firstBaseline = layout.lines.empty() ? 0 : layout.lines.front().baseline;
        layout.lastBaseline = layout.lines.empty() ? 0 : layout.lines.back().baseline;
    }

    static double widest(const std::vector<TextLine>& lines) {
        double width = 0;
        for (const TextLine& line : lines) width = std::max(width, line.width);
        return width;
    }

    std::string_view text_;
    ResolvedFont font_;
    Constraints constraints_;
    double minimumScale_;
    TextAlignment alignment_;
    const TextMeasurer& measurer_;
};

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
    return TextLayouter(text, font, proposal, options, measurer).run();
}

}  // namespace ui
