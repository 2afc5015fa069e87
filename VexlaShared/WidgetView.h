#pragma once

// The widget's views: the root with its surroundings, the background, and the health ring. The
// layouts, the brand header, the empty state and the disk bar are private to WidgetView.cpp.

#include <cstdint>
#include <optional>

#include "UI/Views.h"
#include "VexlaShared/WidgetSnapshot.h"
#include "WidgetKit/WidgetFamily.h"

namespace vexla {

// Everything the widget draws for one entry: the empty state without a snapshot, else the small or
// the medium layout, with white foreground in the dark colour scheme, the whole-widget link and the
// gradient background whose glow takes the grade's colour (cyan without a snapshot).
class VexlaWidgetView {
  public:
    VexlaWidgetView(std::optional<WidgetSnapshot> snapshot, widgetkit::WidgetFamily family);

    [[nodiscard]] ui::AnyView body() const;

  private:
    [[nodiscard]] ui::AnyView empty() const;
    [[nodiscard]] ui::AnyView brand() const;
    [[nodiscard]] ui::AnyView small(const WidgetSnapshot& snapshot) const;
    [[nodiscard]] ui::AnyView medium(const WidgetSnapshot& snapshot) const;
    [[nodiscard]] ui::Text junkLine(const WidgetSnapshot& snapshot) const;

    std::optional<WidgetSnapshot> snapshot_;
    widgetkit::WidgetFamily family_;
};

// The widget's container background: a deep blue-violet base, a glow from above the trailing
// corner in `glow`, and a faint pink glow from below the leading corner. Only the first glow varies.
class WidgetBackground {
  public:
    explicit WidgetBackground(ui::Color glow);

    [[nodiscard]] ui::AnyView body() const;

  private:
    ui::Color glow_;
};

// The score gauge: a faint track, an arc of score/100 of the circle from 12 o'clock clockwise in the
// grade's colour, and the score in the centre. It fills the square its caller offers; the stroke's
// outer edge touches the frame. The whole ring is the widget's accent group.
class WidgetRing {
  public:
    WidgetRing(std::int64_t score, double lineWidth);

    [[nodiscard]] ui::AnyView body() const;

  private:
    std::int64_t score_;
    double lineWidth_;
};

}  // namespace vexla
