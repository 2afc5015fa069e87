#pragma once

// What a widget's views tell the host that hosts them, as preferences of the view layer, and the
// modifiers that set them. Applied with ui's `.modifier(...)`:
//
//     content.modifier(widgetkit::widgetURL(url))
//            .modifier(widgetkit::containerBackground(ContainerBackgroundPlacement::widget, background));

#include <optional>
#include <string>

#include "UI/Accessibility.h"
#include "UI/Alignment.h"
#include "UI/Layout.h"
#include "UI/URL.h"
#include "UI/View.h"

namespace widgetkit {

// Where a click outside every link takes the user. Setting none inside a view that sets one
// leaves the widget without a URL (the innermost setting wins, as for every preference).
struct WidgetURLKey {
    using Value = std::optional<ui::URL>;
};

enum class ContainerBackgroundPlacement { widget };

// The container background, not laid out with the content: the host lays `content` out over the
// whole widget, aligned by `alignment`, in the environment in force where it was attached (so it
// keeps the host's colour scheme when the content sets another).
struct ContainerBackground {
    ContainerBackgroundPlacement placement = ContainerBackgroundPlacement::widget;
    ui::Alignment alignment = ui::Alignment::center;
    ui::AnyView content;
};

struct ContainerBackgroundKey {
    using Value = ContainerBackground;
};

struct WidgetURLModifier {
    std::optional<ui::URL> url;

    [[nodiscard]] ui::AnyView body(const ui::AnyView& content) const;
};

struct ContainerBackgroundModifier {
    ContainerBackground background;

    [[nodiscard]] ui::AnyView body(const ui::AnyView& content) const;
};

WidgetURLModifier widgetURL(std::optional<ui::URL> url);
ContainerBackgroundModifier containerBackground(ContainerBackgroundPlacement placement,
                                                ui::Alignment alignment, ui::AnyView content);
ContainerBackgroundModifier containerBackground(ContainerBackgroundPlacement placement, ui::AnyView content);

// The widget URL the laid-out views set, as text; absent when they set none.
std::optional<std::string> widgetURL(const ui::LayoutResult& result);

// What a screen reader meets in the laid-out views: their elements in a container named
// `displayName` (unnamed when absent) whose action is the widget URL they set.
ui::AccessibilityElement accessibilityTree(const ui::LayoutResult& result,
                                           const std::optional<std::string>& displayName);

}  // namespace widgetkit
