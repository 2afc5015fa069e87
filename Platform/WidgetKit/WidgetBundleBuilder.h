#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "WidgetKit/HostedWidget.h"

namespace widgetkit {

// The widgets a bundle declares, in the order it lists them, and the URL schemes its application
// opens: the only schemes a widget's links and widget URL may use. A bundle that declares none has
// widgets that link nowhere; the host refuses any other URL from the extension.
struct WidgetBundleContent {
    std::vector<HostedWidget> widgets;
    std::vector<std::string> urlSchemes;

    // The same bundle declaring `schemes` too (compared without regard to case, so kept in lower
    // case): `buildBlock(MyWidget{}).declaringURLSchemes({"myapp"})`.
    [[nodiscard]] WidgetBundleContent declaringURLSchemes(const std::vector<std::string>& schemes) const {
        WidgetBundleContent content = *this;
        for (std::string scheme : schemes) {
            std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](char c) {
                return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            });
            if (std::find(content.urlSchemes.begin(), content.urlSchemes.end(), scheme) ==
                content.urlSchemes.end()) {
                content.urlSchemes.push_back(std::move(scheme));
            }
        }
        return content;
    }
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
