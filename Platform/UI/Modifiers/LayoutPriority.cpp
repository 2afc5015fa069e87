#include <cmath>
#include <memory>

#include "UI/Engine/PassThroughElement.h"
#include "UI/Engine/WrapperNode.h"

namespace ui::detail {
namespace {

// Stacks offer space to children of higher priority first.
class LayoutPriorityElement final : public PassThroughElement {
  public:
    LayoutPriorityElement(ElementPtr child, double priority)
        : PassThroughElement(std::move(child)), priority_(priority) {}

    void draw(DrawContext& context) const override { child_->draw(context); }
    [[nodiscard]] std::string type() const override { return "LayoutPriority"; }
    [[nodiscard]] double layoutPriority() const override { return priority_; }

  private:
    double priority_;
};

}  // namespace

AnyView layoutPriority(const AnyView& view, double priority) {
    const double finite = std::isfinite(priority) ? priority : 0.0;
    return wrapped(
        view,
        [finite](ElementPtr child) -> ElementPtr {
            return std::make_unique<LayoutPriorityElement>(std::move(child), finite);
        },
        GroupWrapping::whole);
}

}  // namespace ui::detail
