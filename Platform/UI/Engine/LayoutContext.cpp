#include "UI/Engine/LayoutContext.h"

#include <utility>

namespace ui::detail {

void LayoutContext::offerWidgetURL(std::optional<std::string> url, int depth) {
    if (!widgetURL_ || depth >= widgetURL_->depth) {
        widgetURL_ = Candidate<std::optional<std::string>>{std::move(url), depth};
    }
}

void LayoutContext::offerContainerBackground(ContainerBackground background, int depth) {
    if (!background_ || depth >= background_->depth) {
        background_ = Candidate<ContainerBackground>{std::move(background), depth};
    }
}

std::optional<std::string> LayoutContext::widgetURL() const {
    return widgetURL_ ? widgetURL_->value : std::nullopt;
}

std::optional<ContainerBackground> LayoutContext::containerBackground() const {
    if (!background_) return std::nullopt;
    return background_->value;
}

}  // namespace ui::detail
