#include "WidgetKit/WidgetPreferences.h"

#include <utility>

namespace widgetkit {

ui::AnyView WidgetURLModifier::body(const ui::AnyView& content) const {
    return content.preference<WidgetURLKey>(url);
}

ui::AnyView ContainerBackgroundModifier::body(const ui::AnyView& content) const {
    return content.preference<ContainerBackgroundKey>(background);
}

WidgetURLModifier widgetURL(std::optional<ui::URL> url) {
    return WidgetURLModifier{std::move(url)};
}

ContainerBackgroundModifier containerBackground(ContainerBackgroundPlacement placement,
                                                ui::Alignment alignment, ui::AnyView content) {
    return ContainerBackgroundModifier{ContainerBackground{placement, alignment, std::move(content)}};
}

ContainerBackgroundModifier containerBackground(ContainerBackgroundPlacement placement, ui::AnyView content) {
    return containerBackground(placement, ui::Alignment::center, std::move(content));
}

std::optional<std::string> widgetURL(const ui::LayoutResult& result) {
    const auto set = result.preference<WidgetURLKey>();
    if (!set || !set->value) return std::nullopt;
    return set->value->absoluteString();
}

ui::AccessibilityElement accessibilityTree(const ui::LayoutResult& result,
                                           const std::optional<std::string>& displayName) {
    ui::AccessibilityElement tree = result.accessibility;
    tree.label = displayName;
    tree.url = widgetURL(result);
    return tree;
}

}  // namespace widgetkit
