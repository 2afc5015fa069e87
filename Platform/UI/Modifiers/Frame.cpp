#include <algorithm>
#include <cmath>

#include "UI/Engine/Aligned.h"
#include "UI/Engine/SingleChildLayoutElement.h"
#include "UI/Engine/WrapperNode.h"

namespace ui::detail {
namespace {

// A frame gives its child a proposal of its own and then places the child by the alignment.
// Fixed lengths replace the proposal and the result on their axis; flexible bounds clamp them.
struct AxisBounds {
    std::optional<double> fixed = std::nullopt;  // fixed frames
    std::optional<double> min = std::nullopt;
    std::optional<double> ideal = std::nullopt;
    std::optional<double> max = std::nullopt;
    bool flexible = false;

    [[nodiscard]] std::optional<double> childProposal(std::optional<double> proposed) const {
        if (!flexible) return fixed ? fixed : proposed;
        if (!proposed) return ideal;
        double length = *proposed;
        if (max) length = std::min(length, *max);
        if (min) length = std::max(length, *min);
        return length;
    }

    // Flexible: the child's length, raised to the minimum and to the proposal up to the
    // maximum, so `max = infinity` takes all that is offered.
    [[nodiscard]] double result(std::optional<double> proposed, double childLength) const {
        if (!flexible) return fixed.value_or(childLength);
        if (!min && !max) return !proposed && ideal ? *ideal : childLength;
        const double offered = proposed.value_or(ideal.value_or(childLength));
        double length = childLength;
        if (min) length = std::max(*min, std::min(length, offered));
        if (max) length = std::min(*max, std::max(length, offered));
        if (min) length = std::max(length, *min);
        return length;
    }
};

std::optional<double> sanitized(std::optional<double> length) {
    if (!length || std::isnan(*length)) return std::nullopt;
    return std::max(0.0, *length);
}

class FrameElement final : public SingleChildLayoutElement {
  public:
    FrameElement(ElementPtr child, AxisBounds width, AxisBounds height, Alignment alignment)
        : SingleChildLayoutElement(std::move(child)), width_(width), height_(height), alignment_(alignment) {}

    [[nodiscard]] std::string type() const override { return "Frame"; }

  protected:
    Size computeSize(const ProposedSize& proposal, LayoutContext& context) override {
        const Size childSize = child_->sizeThatFits(childProposal(proposal), context);
        return Size{width_.result(proposal.width, childSize.width),
                    height_.result(proposal.height, childSize.height)};
    }
    [[nodiscard]] ProposedSize childProposal(const ProposedSize& proposal) const override {
        return ProposedSize{width_.childProposal(proposal.width), height_.childProposal(proposal.height)};
    }
    [[nodiscard]] Point childOffset(Size size, Size childSize) const override {
        return aligned(childSize, Rect{0, 0, size.width, size.height}, alignment_);
    }

  private:
    AxisBounds width_;
    AxisBounds height_;
    Alignment alignment_;
};

AnyView framed(const AnyView& view, AxisBounds width, AxisBounds height, Alignment alignment) {
    return wrapped(view, [width, height, alignment](ElementPtr child) -> ElementPtr {
        return std::make_unique<FrameElement>(std::move(child), width, height, alignment);
    });
}

}  // namespace

AnyView frame(const AnyView& view, std::optional<double> width, std::optional<double> height,
              Alignment alignment) {
    return framed(view, AxisBounds{.fixed = sanitized(width)}, AxisBounds{.fixed = sanitized(height)},
                  alignment);
}

AnyView frame(const AnyView& view, const FrameOptions& options) {
    const AxisBounds width{.min = sanitized(options.minWidth),
                           .ideal = sanitized(options.idealWidth),
                           .max = sanitized(options.maxWidth),
                           .flexible = true};
    const AxisBounds height{.min = sanitized(options.minHeight),
                            .ideal = sanitized(options.idealHeight),
                            .max = sanitized(options.maxHeight),
                            .flexible = true};
    return framed(view, width, height, options.alignment);
}

}  // namespace ui::detail
