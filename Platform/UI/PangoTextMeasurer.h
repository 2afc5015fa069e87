#pragma once

#include <map>
#include <string>
#include <tuple>

#include "UI/PangoSupport.h"
#include "UI/TextMeasurer.h"

namespace ui {

// Text measured with Pango in widget units (unhinted, so the same at every scale and on every
// surface), with the same context settings renderers draw with. One measurer belongs to one
// thread; it keeps font metrics it has looked up.
class PangoTextMeasurer final : public TextMeasurer {
  public:
    PangoTextMeasurer();
    explicit PangoTextMeasurer(pango::ContextPtr context);

    [[nodiscard]] FontMetrics metrics(const FontSpec& font) const override;
    [[nodiscard]] double width(std::string_view text, const FontSpec& font) const override;
    [[nodiscard]] std::vector<LineBreak> breakLines(std::string_view text, const FontSpec& font,
                                                    std::optional<double> maxWidth) const override;

    [[nodiscard]] PangoContext* context() const { return context_.get(); }

  private:
    using FontKey = std::tuple<std::string, int, double, bool>;
    pango::ContextPtr context_;
    mutable std::map<FontKey, FontMetrics> metrics_;
};

}  // namespace ui
