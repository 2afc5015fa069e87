#include "UI/Engine/ViewNode.h"

#include "UI/Engine/EmptyElement.h"

namespace ui::detail {

void ViewNode::expand(const EnvironmentValues& environment, BuildState state, LayoutContext& context,
                      std::vector<ElementPtr>& out) const {
    out.push_back(makeElement(environment, state, context));
}

ElementPtr makeElement(const AnyView& view, const EnvironmentValues& environment, BuildState state,
                       LayoutContext& context) {
    if (!view.node()) return makeEmptyElement();
    return view.node()->makeElement(environment, state, context);
}

void expand(const AnyView& view, const EnvironmentValues& environment, BuildState state,
            LayoutContext& context, std::vector<ElementPtr>& out) {
    if (view.node()) view.node()->expand(environment, state, context, out);
}

}  // namespace ui::detail

namespace ui {

AnyView::AnyView() = default;

AnyView::AnyView(std::shared_ptr<const detail::ViewNode> node) : node_(std::move(node)) {}

}  // namespace ui
