#include "UI/Engine/Element.h"

namespace ui::detail {

Size Element::sizeThatFits(const ProposedSize& proposal, LayoutContext& context) {
    for (const Measured& measured : measured_) {
        if (measured.proposal == proposal) return measured.size;
    }
    Size result = computeSize(proposal, context);
    // NaN never leaves an element: a bad length (0 × infinity, say) counts as none.
    if (!(result.width >= 0)) result.width = 0;
    if (!(result.height >= 0)) result.height = 0;
    measured_.push_back(Measured{proposal, result});
    return result;
}

std::optional<double> Element::baseline(bool, Size, LayoutContext&) {
    return std::nullopt;
}

void Element::describe(LayoutNode&) const {}

}  // namespace ui::detail
