#include "UI/Layout.h"

namespace ui {

// Links are in drawing order, inner ones after the links around them: the last one containing
// the point is the innermost.
std::optional<std::string> LayoutResult::hitTest(Point point) const {
    for (auto it = links.rbegin(); it != links.rend(); ++it) {
        if (it->rect.contains(point)) return it->url;
    }
    return std::nullopt;
}

}  // namespace ui
