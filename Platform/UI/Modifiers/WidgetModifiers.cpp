#include <memory>

#include "UI/Engine/PassThroughElement.h"
#include "UI/Engine/ViewNode.h"
#include "UI/Engine/WrapperNode.h"

namespace ui::detail {
namespace {

// The accent group: in the host's accented rendering this subtree is tinted as one.
class AccentElement final : public PassThroughElement {
  public:
    explicit AccentElement(ElementPtr child) : PassThroughElement(std::move(child)) {}

    void draw(DrawContext& context) const override {
        context.add(BeginGroup{GroupRole::accent});
        child_->draw(context);
        context.add(EndGroup{});
    }
    [[nodiscard]] std::string type() const override { return "WidgetAccentable"; }
};

}  // namespace

AnyView widgetAccentable(const AnyView& view, bool accentable) {
    if (!accentable) return view;
    return wrapped(view, [](ElementPtr child) -> ElementPtr {
        return std::make_unique<AccentElement>(std::move(child));
    });
}

}  // namespace ui::detail
