#include <memory>

#include "UI/Engine/Aligned.h"
#include "UI/Engine/SingleChildLayoutElement.h"
#include "UI/Engine/WrapperNode.h"

namespace ui::detail {
namespace {

// Proposes "unspecified" on the fixed axes, so the child takes its ideal length there: text
// fixed vertically wraps at the offered width and grows as tall as its lines.
class FixedSizeElement final : public SingleChildLayoutElement {
  public:
    FixedSizeElement(ElementPtr child, bool horizontal, bool vertical)
        : SingleChildLayoutElement(std::move(child)), horizontal_(horizontal), vertical_(vertical) {}

    [[nodiscard]] std::string type() const override { return "FixedSize"; }

  protected:
    Size computeSize(const ProposedSize& proposal, LayoutContext& context) override {
        return child_->sizeThatFits(childProposal(proposal), context);
    }
    [[nodiscard]] ProposedSize childProposal(const ProposedSize& proposal) const override {
        return ProposedSize{horizontal_ ? std::nullopt : proposal.width,
                            vertical_ ? std::nullopt : proposal.height};
    }
    [[nodiscard]] Point childOffset(Size size, Size childSize) const override {
        return aligned(childSize, Rect{0, 0, size.width, size.height}, Alignment::center);
    }

  private:
    bool horizontal_;
    bool vertical_;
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

}  // namespace ui::detail
