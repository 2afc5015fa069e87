#pragma once

#include <optional>
#include <vector>

#include "UI/Engine/Element.h"

namespace ui::detail {

// An element with one child that it neither resizes nor moves (drawing effects, accent groups).
class PassThroughElement : public Element {
  public:
    explicit PassThroughElement(ElementPtr child) : child_(std::move(child)) {}

    std::optional<double> baseline(bool last, Size size, LayoutContext& context) override {
        return child_->baseline(last, size, context);
    }
    [[nodiscard]] std::vector<const Element*> children() const override { return {child_.get()}; }
    [[nodiscard]] double layoutPriority() const override { return child_->layoutPriority(); }

  protected:
    Size computeSize(const ProposedSize& proposal, LayoutContext& context) override {
        return child_->sizeThatFits(proposal, context);
    }
    void placeChildren(LayoutContext& context) override { child_->place(frame_, context); }

    ElementPtr child_;
};

}  // namespace ui::detail
