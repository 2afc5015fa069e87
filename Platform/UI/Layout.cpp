#include "UI/Layout.h"

#include <cmath>

#include "UI/PangoTextMeasurer.h"
#include "UI/ViewNode.h"

namespace ui {
namespace {

double safeLength(double length) {
    return std::isfinite(length) && length > 0 ? length : 0;
}

void collect(const LayoutNode& node, std::string_view type, std::vector<const LayoutNode*>& out) {
    if (node.type == type) out.push_back(&node);
    for (const LayoutNode& child : node.children) collect(child, type, out);
}

}  // namespace

// 1. Build the elements for this environment (user bodies run here, in the environment in
//    force where they stand).
// 2. Offer the root the whole size and centre its answer in it.
// 3. Place the tree, then draw it into the display list.
LayoutResult layout(const AnyView& root, Size size, const EnvironmentValues& environment,
                    const TextMeasurer& measurer) {
    const Size bounds{safeLength(size.width), safeLength(size.height)};
    detail::LayoutContext context(measurer);
    const detail::ElementPtr element = detail::makeElement(root, environment, detail::BuildState{}, context);

    const Size chosen = element->sizeThatFits(ProposedSize::of(bounds), context);
    const Point origin = detail::aligned(chosen, Rect{0, 0, bounds.width, bounds.height}, Alignment::center);
    element->place(Rect{origin.x, origin.y, chosen.width, chosen.height}, context);

    LayoutResult result;
    result.size = bounds;
    result.root = detail::describeTree(*element);
    result.displayList.size = bounds;
    detail::DrawContext draw{&result.displayList, &result.links, Affine{}};
    element->draw(draw);
    result.widgetURL = context.widgetURL();
    result.containerBackground = context.containerBackground();
    return result;
}

LayoutResult layout(const AnyView& root, Size size, const EnvironmentValues& environment) {
    const PangoTextMeasurer measurer;
    return layout(root, size, environment, measurer);
}

std::optional<std::string> LayoutResult::hitTest(Point point) const {
    for (auto it = links.rbegin(); it != links.rend(); ++it) {
        if (it->rect.contains(point)) return it->url;
    }
    return widgetURL;
}

std::vector<const LayoutNode*> LayoutResult::find(std::string_view type) const {
    std::vector<const LayoutNode*> nodes;
    collect(root, type, nodes);
    return nodes;
}

}  // namespace ui
