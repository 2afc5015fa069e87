#pragma once

#include <functional>
#include <optional>
#include <string>

#include "UI/DisplayList.h"
#include "UI/Layout.h"
#include "UI/RenderOptions.h"
#include "UI/TextMeasurer.h"
#include "UI/View.h"
#include "WidgetKit/Protocol/WidgetAppearance.h"
#include "WidgetKit/WidgetEnvironment.h"
#include "WidgetKit/WidgetFamily.h"

namespace widgetkit {

// The protocol's appearance in the view layer's terms.
[[nodiscard]] ui::ColorScheme viewColorScheme(WidgetColorScheme scheme);
[[nodiscard]] ui::RenderingMode viewRenderingMode(WidgetRenderingMode mode);

// One instance of a widget as the host shows it. Every coordinate is in widget points, the
// widget's top-leading corner at (0, 0).
struct WidgetRendering {
    ui::Size size;
    // The content laid out inside the content margins; its root is the margins' padding.
    ui::LayoutResult content;
    // The whole widget: the container background (a `backdrop` group), then the content, both
    // clipped to the widget's rounded shape.
    ui::DisplayList displayList;

    // The URL a click at `point` opens: the innermost link there, else the widget URL. Absent
    // outside the widget or where the widget offers none.
    [[nodiscard]] std::optional<std::string> urlAt(ui::Point point) const;
    [[nodiscard]] bool contains(ui::Point point) const;

    // The content's laid-out tree as JSON, its root with the widget URL ("widgetURL", null when
    // none).
    [[nodiscard]] std::string dumpJSON() const;
};

// The host's frame around a widget's content, as the desktop draws every widget: the family's
// size, the default content margins on every edge, and a rounded rectangle with continuous corners.
class WidgetContainer {
  public:
    // The platform's default content margins for desktop widgets.
    static constexpr double kContentMargin = 16;
    // The desktop widget's corner radius: the widget platforms round a 170 pt widget by about
    // 22 pt, with continuous corners, and every desktop size keeps that radius.
    static constexpr double kCornerRadius = 22;
    // The tint of the accent group in accented rendering: a light system blue, close to what the
    // desktop uses when it tints widgets to the accent colour.
    static constexpr ui::RGBA kAccentTint{0.47, 0.71, 1.0, 1.0};

    // Absent for families that have no place on the desktop.
    static std::optional<WidgetContainer> forFamily(WidgetFamily family, WidgetAppearance appearance = {});

    [[nodiscard]] WidgetFamily family() const { return family_; }
    [[nodiscard]] ui::Size size() const { return size_; }
    [[nodiscard]] const WidgetAppearance& appearance() const { return appearance_; }

    // What the content's environment starts from: the host's appearance, the family and the
    // rendering mode.
    [[nodiscard]] ui::EnvironmentValues environment() const;

    // Lays `content` out in the container and composes the whole widget's drawing. Without a
    // container background of the content's own, the host's plain backdrop in its appearance.
    [[nodiscard]] WidgetRendering render(const ui::AnyView& content, const ui::TextMeasurer& measurer) const;
    // The same with this thread's Pango measurer.
    [[nodiscard]] WidgetRendering render(const ui::AnyView& content) const;

    // The renderer's options for this container at `scale` device pixels per point.
    [[nodiscard]] ui::RenderOptions renderOptions(double scale) const;

  private:
    using LayOut = std::function<ui::LayoutResult(const ui::AnyView&, const ui::EnvironmentValues&)>;
    [[nodiscard]] WidgetRendering compose(const ui::AnyView& content, const LayOut& layOut) const;

    WidgetContainer(WidgetFamily family, ui::Size size, WidgetAppearance appearance)
        : family_(family), size_(size), appearance_(appearance) {}

    WidgetFamily family_;
    ui::Size size_;
    WidgetAppearance appearance_;
};

}  // namespace widgetkit
