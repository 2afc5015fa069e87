#include <memory>
#include <utility>

#include "UI/Engine/ViewNode.h"

namespace ui::detail {
namespace {

// A preference is not laid out with the content: it is handed to the layout pass, with the
// environment and the depth where it stands, and surfaces in the pass's result.
class PreferenceNode final : public ViewNode {
  public:
    PreferenceNode(AnyView child, std::type_index key, std::shared_ptr<const void> value)
        : child_(std::move(child)), key_(key), value_(std::move(value)) {}

    ElementPtr makeElement(const EnvironmentValues& environment, BuildState state,
                           LayoutContext& context) const override {
        offer(environment, state, context);
        return detail::makeElement(child_, environment, state, context);
    }
    void expand(const EnvironmentValues& environment, BuildState state, LayoutContext& context,
                std::vector<ElementPtr>& out) const override {
        offer(environment, state, context);
        detail::expand(child_, environment, state, context, out);
    }

  private:
    void offer(const EnvironmentValues& environment, BuildState state, LayoutContext& context) const {
        context.offerPreference(key_, AnyPreferenceValue{value_, environment}, state.depth);
    }

    AnyView child_;
    std::type_index key_;
    std::shared_ptr<const void> value_;
};

}  // namespace

AnyView preferenceEntry(const AnyView& view, std::type_index key, std::shared_ptr<const void> value) {
    return AnyView(std::make_shared<const PreferenceNode>(view, key, std::move(value)));
}

}  // namespace ui::detail
