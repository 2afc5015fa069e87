#include <algorithm>
#include <cmath>

#include "UI/ViewNode.h"

namespace ui::detail {
namespace {

double safeInset(double length) {
    return std::isfinite(length) ? length : 0;
}

// Padding shrinks the proposal by the insets and grows the child's answer by them. Negative
// insets are allowed (they let the child overhang), as on the platform.
class PaddingElement final : public Element {
  public:
    PaddingElement(ElementPtr child, EdgeInsets insets) : child_(std::move(child)), insets_(insets) {}

    void draw(DrawContext& context) const override { child_->draw(context); }
    std::optional<double> baseline(bool last, Size size, LayoutContext& context) override {
        const Size childSize = child_->sizeThatFits(inner(ProposedSize::of(size)), context);
        const std::optional<double> childBaseline = child_->baseline(last, childSize, context);
        if (!childBaseline) return std::nullopt;
        return *childBaseline + insets_.top;
    }
    [[nodiscard]] std::string type() const override { return "Padding"; }
    [[nodiscard]] std::vector<const Element*> children() const override { return {child_.get()}; }
    [[nodiscard]] double layoutPriority() const override { return child_->layoutPriority(); }

  protected:
    Size computeSize(const ProposedSize& proposal, LayoutContext& context) override {
        const Size childSize = child_->sizeThatFits(inner(proposal), context);
        return Size{std::max(0.0, childSize.width + horizontal()),
                    std::max(0.0, childSize.height + vertical())};
    }
    void placeChildren(LayoutContext& context) override {
        const Size childSize =
            child_->sizeThatFits(inner(ProposedSize::of({frame_.width, frame_.height})), context);
        child_->place(
            Rect{frame_.x + insets_.leading, frame_.y + insets_.top, childSize.width, childSize.height},
            context);
    }

  private:
    [[nodiscard]] double horizontal() const { return insets_.leading + insets_.trailing; }
    [[nodiscard]] double vertical() const { return insets_.top + insets_.bottom; }
    [[nodiscard]] ProposedSize inner(const ProposedSize& proposal) const {
        auto shrink = [](std::optional<double> length, double by) -> std::optional<double> {
            if (!length) return std::nullopt;
            return std::max(0.0, *length - by);
        };
        return ProposedSize{shrink(proposal.width, horizontal()), shrink(proposal.height, vertical())};
    }

    ElementPtr child_;
    EdgeInsets insets_;
};

}  // namespace

AnyView padding(const AnyView& view, EdgeInsets insets) {
    const EdgeInsets safe{safeInset(insets.top), safeInset(insets.leading), safeInset(insets.bottom),
                          safeInset(insets.trailing)};
    return wrapped(view, [safe](ElementPtr child) -> ElementPtr {
        return std::make_unique<PaddingElement>(std::move(child), safe);
    });
}

}  // namespace ui::detail
