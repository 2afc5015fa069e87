#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

#include "UI/Engine/ViewNode.h"
#include "UI/Environment.h"

namespace ui::detail {
namespace {

// Environment values are settings for the subtree, not nodes of the laid-out tree.
class EnvironmentNode final : public ViewNode {
  public:
    EnvironmentNode(AnyView child, std::type_index key, std::shared_ptr<const void> value)
        : child_(std::move(child)), key_(key), value_(std::move(value)) {}

    ElementPtr makeElement(const EnvironmentValues& environment, BuildState state,
                           LayoutContext& context) const override {
        return detail::makeElement(child_, environment.withEntry(key_, value_), state, context);
    }
    void expand(const EnvironmentValues& environment, BuildState state, LayoutContext& context,
                std::vector<ElementPtr>& out) const override {
        detail::expand(child_, environment.withEntry(key_, value_), state, context, out);
    }

  private:
    AnyView child_;
    std::type_index key_;
    std::shared_ptr<const void> value_;
};

}  // namespace

AnyView environmentEntry(const AnyView& view, std::type_index key, std::shared_ptr<const void> value) {
    return AnyView(std::make_shared<const EnvironmentNode>(view, key, std::move(value)));
}

}  // namespace ui::detail
