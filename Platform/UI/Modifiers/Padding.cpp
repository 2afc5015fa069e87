#include <algorithm>
#include <cmath>

#include "UI/Engine/SingleChildLayoutElement.h"
#include "UI/Engine/WrapperNode.h"

namespace ui::detail {
namespace {

double safeInset(double length) {
    return std::isfinite(length) ? length : 0;
}

// Padding shrinks the proposal by the insets and grows the child's answer by them. Negative
// insets are allowed (they let the child overhang), as on the platform.
class PaddingElement final : public SingleChildLayoutElement {
  public:
    PaddingElement(ElementPtr child, EdgeInsets insets)
        : SingleChildLayoutElement(std::move(child)), insets_(insets) {}

    [[nodiscard]] std::string type() const override { return "Padding"; }

  protected:
    Size computeSize(const ProposedSize& proposal, LayoutContext& context) override {
        const Size childSize = child_->sizeThatFits(childProposal(proposal), context);
        return Size{std::max(0.0, childSize.width + horizontal()),
                    std::max(0.0, childSize.height + vertical())};
    }
    [[nodiscard]] ProposedSize childProposal(const ProposedSize& proposal) const override {
        auto shrink = [](std::optional<double> length, double by) -> std::optional<double> {
            if (!length) return std::nullopt;
            return std::max(0.0, *length - by);
        };
        return ProposedSize{shrink(proposal.width, horizontal()), shrink(proposal.height, vertical())};
    }
    [[nodiscard]] Point childOffset(Size, Size) const override { return Point{insets_.leading, insets_.top}; }

  private:
    [[nodiscard]] double horizontal() const { return insets_.leading + insets_.trailing; }
    [[nodiscard]] double vertical() const { return insets_.top + insets_.bottom; }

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
