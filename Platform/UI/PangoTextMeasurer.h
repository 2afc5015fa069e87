#pragma once

#include <array>
#include <map>
#include <string>
#include <tuple>

#include "UI/PangoSupport.h"
#include "UI/TextMeasurer.h"

namespace ui {

// Text measured with Pango in widget units (unhinted, so the same at every scale and on every
// surface), with the same context settings renderers draw with. One measurer belongs to one
// thread; it keeps what it has learnt about each face.
//
// Tabular figures: where a face has no "tnum" feature (Quicksand), digits are set in cells as
// wide as its zero, each centred in its cell and drawn as a run of its own.
// Lines break at word boundaries (Pango); a word too wide for a line alone is broken between
// clusters here, which keeps very long words linear in time.
class PangoTextMeasurer final : public TextMeasurer {
  public:
    PangoTextMeasurer();
    explicit PangoTextMeasurer(pango::ContextPtr context);

    [[nodiscard]] FontMetrics metrics(const FontSpec& font) const override;
    [[nodiscard]] double width(std::string_view text, const FontSpec& font) const override;
    [[nodiscard]] std::vector<LineBreak> breakLines(std::string_view text, const FontSpec& font,
                                                    std::optional<double> maxWidth) const override;
    [[nodiscard]] std::vector<TextRun> runs(std::string_view text, const FontSpec& font) const override;

    [[nodiscard]] PangoContext* context() const { return context_.get(); }

  private:
    struct Face {
        FontMetrics metrics;
        bool emulatesTabularDigits = false;
        std::array<double, 10> digitAdvances{};
        double digitCell = 0;
    };
    using FaceKey = std::tuple<std::string, int, double, bool>;

    const Face& face(const FontSpec& font) const;
    [[nodiscard]] double pangoWidth(std::string_view text, const FontSpec& font) const;
    std::vector<TextRun> cellRuns(std::string_view line, const FontSpec& font, double& width) const;
    void splitTooWide(std::string_view text, const FontSpec& font, const LineBreak& line, double maxWidth,
                      std::vector<LineBreak>& out) const;

    pango::ContextPtr context_;
    mutable std::map<FaceKey, Face> faces_;
};

}  // namespace ui
