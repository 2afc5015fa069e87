#pragma once

#include <optional>
#include <string>

#include "UI/Layout.h"
#include "UI/TextMeasurer.h"

namespace ui::detail {

// What one layout pass shares: the measurer, and the widget URL and container background found
// while building (innermost wins, then the later one).
class LayoutContext {
  public:
    explicit LayoutContext(const TextMeasurer& measurer) : measurer_(measurer) {}

    [[nodiscard]] const TextMeasurer& measurer() const { return measurer_; }

    void offerWidgetURL(std::optional<std::string> url, int depth);
    void offerContainerBackground(ContainerBackground background, int depth);

    [[nodiscard]] std::optional<std::string> widgetURL() const;
    [[nodiscard]] std::optional<ContainerBackground> containerBackground() const;

  private:
    template <class T>
    // Always built with both members. No default member initializer: clang 14 to 16 crash on one
    // in this nested template, and the fuzzing build uses clang.
    struct Candidate {
        T value;
        int depth;
    };
    const TextMeasurer& measurer_;
    std::optional<Candidate<std::optional<std::string>>> widgetURL_;
    std::optional<Candidate<ContainerBackground>> background_;
};

}  // namespace ui::detail
