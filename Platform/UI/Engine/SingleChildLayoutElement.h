#pragma once

#include <optional>
#include <vector>

#include "UI/Engine/Element.h"

namespace ui::detail {

// An element with one child that it offers a proposal of its own and places at an offset in its
// frame (frames, padding, fixed size); its baselines are the child's, moved by that offset.
class SingleChildLayoutElement : public Element {
  public:
    explicit SingleChildLayoutElement(ElementPtr child) : child_(std::move(child)) {}

    void draw(DrawContext& context) const override { child_->draw(context); }
    std::optional<double> baseline(bool last, Size size, LayoutContext& context) override {
        const Size childSize = child_->sizeThatFits(childProposal(ProposedSize::of(size)), context);
        const std::optional<double> childBaseline = child_->baseline(last, childSize, context);
        if (!childBaseline) return std::nullopt;
        return *childBaseline + childOffset(size, childSize).y;
    }
    [[nodiscard]] std::vector<const Element*> children() const override { return {child_.get()}; }
    [[nodiscard]] double layoutPriority() const override { return child_->layoutPriority(); }

  protected:
    void placeChildren(LayoutContext& context) override {
        const Size size{frame_.width, frame_.height};
        const Size childSize = child_->sizeThatFits(childProposal(ProposedSize::of(size)), context);
        const Point offset = childOffset(size, childSize);
        child_->place(Rect{frame_.x + offset.x, frame_.y + offset.y, childSize.width, childSize.height},
                      context);
    }

    [[nodiscard]] virtual ProposedSize childProposal(const ProposedSize& proposal) const = 0;
    // Where the child, at `childSize`, stands in this element at `size`: from its top-leading corner.
    [[nodiscard]] virtual Point childOffset(Size size, Size childSize) const = 0;

    ElementPtr child_;
};

}  // namespace ui::detail
