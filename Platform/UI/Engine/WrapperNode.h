#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "UI/Engine/ViewNode.h"

namespace ui::detail {

// For modifiers in a stack: a modifier on a Group applies to each of the group's children.
template <class Wrap>
void expandEach(const AnyView& child, const EnvironmentValues& environment, BuildState state,
                LayoutContext& context, std::vector<ElementPtr>& out, const Wrap& wrap) {
    std::vector<ElementPtr> inner;
    expand(child, environment, state.nested(), context, inner);
    for (ElementPtr& element : inner) out.push_back(wrap(std::move(element)));
}

// Whether a modifier on a Group in a stack wraps each of the group's children or the group as one.
enum class GroupWrapping { eachChild, whole };

// The node of a modifier whose element wraps its child's: `wrap` is a function of the built child.
template <class Wrap>
class WrapperNode final : public ViewNode {
  public:
    WrapperNode(AnyView child, Wrap wrap, GroupWrapping grouping)
        : child_(std::move(child)), wrap_(std::move(wrap)), grouping_(grouping) {}

    ElementPtr makeElement(const EnvironmentValues& environment, BuildState state,
                           LayoutContext& context) const override {
        return wrap_(detail::makeElement(child_, environment, state.nested(), context));
    }
    void expand(const EnvironmentValues& environment, BuildState state, LayoutContext& context,
                std::vector<ElementPtr>& out) const override {
        if (grouping_ == GroupWrapping::whole) {
            ViewNode::expand(environment, state, context, out);
        } else {
            expandEach(child_, environment, state, context, out, wrap_);
        }
    }

  private:
    AnyView child_;
    Wrap wrap_;
    GroupWrapping grouping_;
};

template <class Wrap>
AnyView wrapped(const AnyView& view, Wrap wrap, GroupWrapping grouping = GroupWrapping::eachChild) {
    return AnyView(std::make_shared<const WrapperNode<Wrap>>(view, std::move(wrap), grouping));
}

}  // namespace ui::detail
