#pragma once

#include <vector>

#include "WidgetKit/HostedWidget.h"

namespace widgetkit {

// The widgets a bundle declares, in the order it lists them.
struct WidgetBundleContent {
    std::vector<HostedWidget> widgets;
};

// Builds a bundle's content from its widgets: `WidgetBundleBuilder::buildBlock(HealthWidget{})`.
struct WidgetBundleBuilder {
    template <Widget... Widgets>
    static WidgetBundleContent buildBlock(Widgets... widgets) {
        WidgetBundleContent content;
        content.widgets.reserve(sizeof...(Widgets));
        (content.widgets.emplace_back(std::move(widgets)), ...);
        return content;
    }
};

}  // namespace widgetkit
