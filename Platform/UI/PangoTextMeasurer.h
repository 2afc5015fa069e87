#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "UI/Text/PangoSupport.h"
#include "UI/TextMeasurer.h"

namespace ui {

// Text measured with Pango in widget units (unhinted, so the same at every scale and on every
// surface), on this thread's text context, which renderers draw with too. One measurer belongs to
// one thread; it keeps what it has learnt about each face, and the widths and line breaks it has
// measured (layout asks for the same ones many times in one pass, and a host for the same ones on
// every reload). forThisThread() is the one layout uses when it is given none.
//
// Line metrics are the face's own extents (ascender, descender, line gap), which is what Pango
// reports for them, without the sample text Pango shapes for its character widths.
//
// Tabular figures: where a face has no "tnum" feature (Quicksand), digits are set in cells as
// wide as its zero, each centred in its cell and drawn as a run of its own; lines are broken
// and measured in those cells too.
// Lines break at word boundaries (Pango); a word too wide for a line alone is broken between
// clusters here, which keeps very long words linear in time.
class PangoTextMeasurer final : public TextMeasurer {
  public:
    PangoTextMeasurer();

    // This thread's measurer, made on first use and kept for the thread's life.
    static const PangoTextMeasurer& forThisThread();

    [[nodiscard]] FontMetrics metrics(const ResolvedFont& font) const override;
    [[nodiscard]] double width(std::string_view text, const ResolvedFont& font) const override;
    [[nodiscard]] std::vector<LineBreak> breakLines(std::string_view text, const ResolvedFont& font,
                                                    std::optional<double> maxWidth) const override;
    [[nodiscard]] std::vector<TextRun> runs(std::string_view text, const ResolvedFont& font) const override;

    [[nodiscard]] PangoContext* context() const { return context_.get(); }

  private:
    struct Face {
        FontMetrics metrics;
        bool emulatesTabularDigits = false;
        std::array<double, 10> digitAdvances{};
        double digitCell = 0;
    };
    using FaceKey = std::tuple<std::string, int, double, bool>;

    const Face& face(const ResolvedFont& font) const;
    [[nodiscard]] double pangoWidth(std::string_view text, const ResolvedFont& font) const;
    [[nodiscard]] pango::LayoutPtr measuringLayout(std::string_view text, const ResolvedFont& font) const;
    [[nodiscard]] double measureWidth(std::string_view text, const ResolvedFont& font) const;
    [[nodiscard]] std::vector<LineBreak> measureBreaks(std::string_view text, const ResolvedFont& font,
                                                       std::optional<double> maxWidth) const;
    static FaceKey keyOf(const ResolvedFont& font) {
        return FaceKey{font.family, font.weight, font.size, font.tabularDigits};
    }
    std::vector<TextRun> cellRuns(std::string_view line, const ResolvedFont& font, double& width) const;
    void splitTooWide(std::string_view text, const ResolvedFont& font, const LineBreak& line, double maxWidth,
                      std::vector<LineBreak>& out) const;

    static constexpr std::size_t kCacheLimit = 4096;  // entries per cache, then it starts afresh

    pango::ContextPtr context_;
    mutable std::map<FaceKey, Face> faces_;
    mutable std::map<std::pair<FaceKey, std::string>, double> widths_;
    mutable std::map<std::tuple<FaceKey, std::optional<double>, std::string>, std::vector<LineBreak>> breaks_;
};

}  // namespace ui
