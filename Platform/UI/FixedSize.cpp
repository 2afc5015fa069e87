#include <cmath>

#include "UI/ViewNode.h"

namespace ui::detail {
namespace {

// Proposes "unspecified" on the fixed axes, so the child takes its ideal length there: text
// fixed vertically wraps at the offered width and grows as tall as its lines.
class FixedSizeElement final : public Element {
  public:
    FixedSizeElement(ElementPtr child, bool horizontal, bool vertical)
        : child_(std::move(child)), horizontal_(horizontal), vertical_(vertical) {}

    void draw(DrawContext& context) const override { child_->draw(context); }
    std::optional<double> baseline(bool last, Size size, LayoutContext& context) override {
        const Size childSize = child_->sizeThatFits(childProposal(ProposedSize::of(size)), context);
        const std::optional<double> childBaseline = child_->baseline(last, childSize, context);
        if (!childBaseline) return std::nullopt;
        return *childBaseline + (size.height - childSize.height) / 2;
    }
    [[nodiscard]] std::string type() const override { return "FixedSize"; }
    [[nodiscard]] std::vector<const Element*> children() const override { return {child_.get()}; }
    [[nodiscard]] double layoutPriority() const override { return child_->layoutPriority(); }

  protected:
    Size computeSize(const ProposedSize& proposal, LayoutContext& context) override {
        return child_->sizeThatFits(childProposal(proposal), context);
    }
    void placeChildren(LayoutContext& context) override {
        const Size childSize =
            child_->sizeThatFits(childProposal(ProposedSize::of({frame_.width, frame_.height})), context);
        const Point origin = aligned(childSize, frame_, Alignment::center);
        child_->place(Rect{origin.x, origin.y, childSize.width, childSize.height}, context);
    }

  private:
    [[nodiscard]] ProposedSize childProposal(const ProposedSize& proposal) const {
        return ProposedSize{horizontal_ ? std::nullopt : proposal.width,
                            vertical_ ? std::nullopt : proposal.height};
    }

    ElementPtr child_;
    bool horizontal_;
    bool vertical_;
};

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

AnyView fixedSize(const AnyView& view, bool horizontal, bool vertical) {
    return wrapped(
        view,
        [horizontal, vertical](ElementPtr child) -> ElementPtr {
            return std::make_unique<FixedSizeElement>(std::move(child), horizontal, vertical);
        },
        GroupWrapping::whole);
}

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
