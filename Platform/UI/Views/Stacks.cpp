#include "UI/Stacks.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <numeric>

#include "Foundation/Unreachable.h"
#include "UI/Engine/Aligned.h"
#include "UI/Engine/Axis.h"
#include "UI/Engine/Element.h"
#include "UI/Engine/EmptyElement.h"
#include "UI/Engine/ViewNode.h"

namespace ui {
namespace detail {
namespace {

// How children line up across the stack's axis.
enum class CrossAlignment { start, center, end, firstBaseline, lastBaseline };

CrossAlignment crossAlignment(HorizontalAlignment alignment) {
    switch (alignment) {
        case HorizontalAlignment::leading:
            return CrossAlignment::start;
        case HorizontalAlignment::center:
            return CrossAlignment::center;
        case HorizontalAlignment::trailing:
            return CrossAlignment::end;
    }
    foundation::unreachable("horizontal alignment");
}

CrossAlignment crossAlignment(VerticalAlignment alignment) {
    switch (alignment) {
        case VerticalAlignment::top:
            return CrossAlignment::start;
        case VerticalAlignment::center:
            return CrossAlignment::center;
        case VerticalAlignment::bottom:
            return CrossAlignment::end;
        case VerticalAlignment::firstTextBaseline:
            return CrossAlignment::firstBaseline;
        case VerticalAlignment::lastTextBaseline:
            return CrossAlignment::lastBaseline;
    }
    foundation::unreachable("vertical alignment");
}

// Where a child of `length` across the axis lines up with its neighbours, from its leading or
// top edge; a child without text aligns its bottom edge on a baseline.
double alignmentGuide(CrossAlignment alignment, double length, Element& child, Size size,
                      LayoutContext& context) {
    switch (alignment) {
        case CrossAlignment::start:
            return 0;
        case CrossAlignment::center:
            return length / 2;
        case CrossAlignment::end:
            return length;
        case CrossAlignment::firstBaseline:
        case CrossAlignment::lastBaseline:
            return child.baseline(alignment == CrossAlignment::lastBaseline, size, context).value_or(length);
    }
    foundation::unreachable("cross alignment");
}

double safeLength(std::optional<double> length, double fallback) {
    return length && std::isfinite(*length) && *length >= 0 ? *length : fallback;
}

// An element with several children, drawn in order (back to front).
class ContainerElement : public Element {
  public:
    explicit ContainerElement(std::vector<ElementPtr> children) : children_(std::move(children)) {}

    void draw(DrawContext& context) const override {
        for (const ElementPtr& child : children_) child->draw(context);
    }
    [[nodiscard]] std::vector<const Element*> children() const override {
        std::vector<const Element*> result;
        for (const ElementPtr& child : children_) result.push_back(child.get());
        return result;
    }

  protected:
    std::vector<ElementPtr> children_;
};

// HStack and VStack: one algorithm, generic over the axis.
class StackElement final : public ContainerElement {
  public:
    StackElement(Axis axis, CrossAlignment alignment, double spacing, std::vector<ElementPtr> children)
        : ContainerElement(std::move(children)), axis_(axis), alignment_(alignment), spacing_(spacing) {}

    std::optional<double> baseline(bool last, Size size, LayoutContext& context) override;
    [[nodiscard]] std::string type() const override {
        return axis_ == Axis::horizontal ? "HStack" : "VStack";
    }

  protected:
    Size computeSize(const ProposedSize& proposal, LayoutContext& context) override {
        const std::vector<Size>& sizes = distribute(proposal, context);
        const Arrangement arrangement = arrange(sizes, context);
        return size(axis_, arrangement.alongLength, arrangement.acrossLength);
    }
    void placeChildren(LayoutContext& context) override {
        const std::vector<Size>& sizes = distribute(ProposedSize::of({frame_.width, frame_.height}), context);
        const Arrangement arrangement = arrange(sizes, context);
        for (std::size_t i = 0; i < children_.size(); ++i) {
            const Point offset = arrangement.offsets[i];
            children_[i]->place(
                Rect{frame_.x + offset.x, frame_.y + offset.y, sizes[i].width, sizes[i].height}, context);
        }
    }

  private:
    struct Arrangement {
        std::vector<Point> offsets;  // of each child from the stack's top-leading corner
        double alongLength = 0;
        double acrossLength = 0;
    };

    [[nodiscard]] double totalSpacing() const {
        return children_.size() < 2 ? 0.0 : spacing_ * static_cast<double>(children_.size() - 1);
    }

    // The size of every child for a proposal to the stack, worked out once per proposal.
    const std::vector<Size>& distribute(const ProposedSize& proposal, LayoutContext& context) {
        for (const Distribution& d : distributions_) {
            if (d.proposal == proposal) return d.sizes;
        }
        distributions_.push_back(Distribution{proposal, computeDistribution(proposal, context)});
        return distributions_.back().sizes;
    }

    std::vector<Size> computeDistribution(const ProposedSize& proposal, LayoutContext& context) {
        const std::optional<double> alongProposal = along(proposal, axis_);
        const std::optional<double> acrossProposal = across(proposal, axis_);
        // 1. Unspecified along the axis: every child is asked for its ideal length.
        if (!alongProposal) return idealSizes(acrossProposal, context);
        // 2. Otherwise the spacing is subtracted, and the rest is offered to the children other than
        //    spacers in order of layout priority (highest first), and within one priority from the
        //    least flexible to the most (flexibility: the longest minus the shortest length a child
        //    accepts). Each is offered an equal share of what is left; spacers and children of lower
        //    priority keep their minimum lengths in reserve.
        std::vector<Size> sizes(children_.size());
        const Candidates candidates = candidatesInOrder(acrossProposal, context);
        const double leftover =
            offerInOrder(candidates, *alongProposal - totalSpacing(), acrossProposal, sizes, context);
        // 3. The spacers share what is left over equally, none below its minimum.
        shareAmongSpacers(candidates.spacers, leftover, acrossProposal, sizes, context);
        return sizes;
    }

    std::vector<Size> idealSizes(std::optional<double> acrossProposal, LayoutContext& context) {
        std::vector<Size> sizes(children_.size());
        for (std::size_t i = 0; i < children_.size(); ++i) {
            sizes[i] =
                children_[i]->sizeThatFits(detail::proposal(axis_, std::nullopt, acrossProposal), context);
        }
        return sizes;
    }

    struct Candidate {
        std::size_t index;
        double priority;
        double minimum;
        double flexibility;
    };
    struct Candidates {
        std::vector<Candidate> ordered;  // the children other than spacers, in the order served
        std::vector<Candidate> spacers;
        double spacerMinimum = 0;
    };

    // Every child's shortest length and flexibility along the axis; the children other than
    // spacers sorted by priority, then flexibility.
    Candidates candidatesInOrder(std::optional<double> acrossProposal, LayoutContext& context) {
        Candidates result;
        result.ordered.reserve(children_.size());
        for (std::size_t i = 0; i < children_.size(); ++i) {
            Element& child = *children_[i];
            const double minimum =
                along(child.sizeThatFits(detail::proposal(axis_, 0.0, acrossProposal), context), axis_);
            if (child.isSpacer()) {
                result.spacers.push_back(Candidate{i, 0, minimum, infinity});
                result.spacerMinimum += minimum;
                continue;
            }
            const double maximum =
                along(child.sizeThatFits(detail::proposal(axis_, infinity, acrossProposal), context), axis_);
            result.ordered.push_back(Candidate{i, child.layoutPriority(), minimum, maximum - minimum});
        }
        std::stable_sort(result.ordered.begin(), result.ordered.end(),
                         [](const Candidate& a, const Candidate& b) {
                             if (a.priority != b.priority) return a.priority > b.priority;
                             return a.flexibility < b.flexibility;
                         });
        return result;
    }

    // Serves the ordered children one priority group at a time, each child an equal share of
    // what the group has left once the minimums held in reserve are set aside; returns what is
    // left of `remaining`.
    double offerInOrder(const Candidates& candidates, double remaining, std::optional<double> acrossProposal,
                        std::vector<Size>& sizes, LayoutContext& context) {
        const std::vector<Candidate>& order = candidates.ordered;
        std::size_t groupStart = 0;
        while (groupStart < order.size()) {
            std::size_t groupEnd = groupStart;
            while (groupEnd < order.size() && order[groupEnd].priority == order[groupStart].priority) {
                ++groupEnd;
            }
            double reserved = candidates.spacerMinimum;
            for (std::size_t k = groupEnd; k < order.size(); ++k) reserved += order[k].minimum;
            double available = remaining - reserved;
            for (std::size_t k = groupStart; k < groupEnd; ++k) {
                const auto left = static_cast<double>(groupEnd - k);
                const std::size_t i = order[k].index;
                sizes[i] = children_[i]->sizeThatFits(
                    detail::proposal(axis_, equalShare(available, left), acrossProposal), context);
                available -= along(sizes[i], axis_);
                remaining -= along(sizes[i], axis_);
            }
            groupStart = groupEnd;
        }
        return remaining;
    }

    // The leftover, shared equally by the spacers; those with the longest minimum first, so one
    // held at its minimum leaves the rest to the others.
    void shareAmongSpacers(std::vector<Candidate> spacers, double remaining,
                           std::optional<double> acrossProposal, std::vector<Size>& sizes,
                           LayoutContext& context) {
        std::stable_sort(spacers.begin(), spacers.end(),
                         [](const Candidate& a, const Candidate& b) { return a.minimum > b.minimum; });
        for (std::size_t k = 0; k < spacers.size(); ++k) {
            const auto left = static_cast<double>(spacers.size() - k);
            const std::size_t i = spacers[k].index;
            sizes[i] = children_[i]->sizeThatFits(
                detail::proposal(axis_, equalShare(remaining, left), acrossProposal), context);
            remaining -= along(sizes[i], axis_);
        }
    }

    // An equal share of `length` among `count` children; a length that came out NaN (infinity
    // less infinity) offers infinity.
    static double equalShare(double length, double count) {
        // clang-tidy 14 takes the infinite constant for a narrowing conversion.
        // NOLINTNEXTLINE(bugprone-narrowing-conversions)
        return std::isnan(length) ? infinity : std::max(0.0, length / count);
    }

    // Offsets of children of the given sizes: one after another along the axis, aligned across.
    Arrangement arrange(const std::vector<Size>& sizes, LayoutContext& context) {
        Arrangement result;
        result.offsets.resize(sizes.size());
        std::vector<double> guides(sizes.size());
        double beforeGuide = 0;
        double afterGuide = 0;
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            const double length = across(sizes[i], axis_);
            const double guide = alignmentGuide(alignment_, length, *children_[i], sizes[i], context);
            guides[i] = guide;
            beforeGuide = std::max(beforeGuide, guide);
            afterGuide = std::max(afterGuide, length - guide);
        }
        result.acrossLength = sizes.empty() ? 0 : beforeGuide + afterGuide;

        double position = 0;
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            if (i > 0) position += spacing_;
            const double crossOffset = beforeGuide - guides[i];
            result.offsets[i] =
                axis_ == Axis::horizontal ? Point{position, crossOffset} : Point{crossOffset, position};
            position += along(sizes[i], axis_);
        }
        result.alongLength = position;
        return result;
    }

    struct Distribution {
        ProposedSize proposal;
        std::vector<Size> sizes;
    };

    Axis axis_;
    CrossAlignment alignment_;
    double spacing_;
    std::deque<Distribution> distributions_;  // references into it stay valid as it grows
};

// A vertical stack's baselines are those of its first (last) child with text; a horizontal
// stack's are the topmost first (lowest last) baseline among its children.
std::optional<double> StackElement::baseline(bool last, Size size, LayoutContext& context) {
    const std::vector<Size>& sizes = distribute(ProposedSize::of(size), context);
    const Arrangement arrangement = arrange(sizes, context);
    std::optional<double> result;
    for (std::size_t k = 0; k < children_.size(); ++k) {
        const std::size_t i = last && axis_ == Axis::vertical ? children_.size() - 1 - k : k;
        const std::optional<double> childBaseline = children_[i]->baseline(last, sizes[i], context);
        if (!childBaseline) continue;
        const double value = arrangement.offsets[i].y + *childBaseline;
        if (axis_ == Axis::vertical) return value;
        result = !result ? value : last ? std::max(*result, value) : std::min(*result, value);
    }
    return result;
}

class StackNode final : public ViewNode {
  public:
    StackNode(Axis axis, CrossAlignment alignment, std::optional<double> spacing,
              std::vector<AnyView> children)
        : axis_(axis), alignment_(alignment), spacing_(spacing), children_(std::move(children)) {}

    ElementPtr makeElement(const EnvironmentValues& environment, BuildState state,
                           LayoutContext& context) const override {
        std::vector<ElementPtr> elements;
        for (const AnyView& child : children_) {
            detail::expand(child, environment, state.inStack(axis_), context, elements);
        }
        return std::make_unique<StackElement>(axis_, alignment_, safeLength(spacing_, kDefaultSpacing),
                                              std::move(elements));
    }

  private:
    Axis axis_;
    CrossAlignment alignment_;
    std::optional<double> spacing_;
    std::vector<AnyView> children_;
};

// Children back to front, each offered the whole proposal; the stack is the union of their
// frames once aligned.
class ZStackElement final : public ContainerElement {
  public:
    ZStackElement(std::string type, Alignment alignment, std::vector<ElementPtr> children)
        : ContainerElement(std::move(children)), type_(std::move(type)), alignment_(alignment) {}

    std::optional<double> baseline(bool last, Size size, LayoutContext& context) override {
        const Arrangement arrangement = arrange(ProposedSize::of(size), context);
        for (std::size_t i = 0; i < children_.size(); ++i) {
            if (const auto b = children_[i]->baseline(last, arrangement.sizes[i], context)) {
                return arrangement.offsets[i].y + *b;
            }
        }
        return std::nullopt;
    }
    [[nodiscard]] std::string type() const override { return type_; }

  protected:
    Size computeSize(const ProposedSize& proposal, LayoutContext& context) override {
        return arrange(proposal, context).size;
    }
    void placeChildren(LayoutContext& context) override {
        const Arrangement arrangement = arrange(ProposedSize::of({frame_.width, frame_.height}), context);
        // Centre the union in the frame should the frame differ from it.
        const Point origin = aligned(arrangement.size, frame_, alignment_);
        for (std::size_t i = 0; i < children_.size(); ++i) {
            const Point offset = arrangement.offsets[i];
            children_[i]->place(Rect{origin.x + offset.x, origin.y + offset.y, arrangement.sizes[i].width,
                                     arrangement.sizes[i].height},
                                context);
        }
    }

  private:
    struct Arrangement {
        std::vector<Size> sizes;
        std::vector<Point> offsets;
        Size size;
    };

    Arrangement arrange(const ProposedSize& proposal, LayoutContext& context) {
        Arrangement result;
        std::vector<Point> guides;
        double left = 0, right = 0, above = 0, below = 0;
        for (const ElementPtr& child : children_) {
            const Size size = child->sizeThatFits(proposal, context);
            const double gx =
                alignmentGuide(crossAlignment(alignment_.horizontal), size.width, *child, size, context);
            const double gy =
                alignmentGuide(crossAlignment(alignment_.vertical), size.height, *child, size, context);
            result.sizes.push_back(size);
            guides.push_back({gx, gy});
            left = std::max(left, gx);
            right = std::max(right, size.width - gx);
            above = std::max(above, gy);
            below = std::max(below, size.height - gy);
        }
        for (const Point& guide : guides) result.offsets.push_back({left - guide.x, above - guide.y});
        result.size = children_.empty() ? Size{} : Size{left + right, above + below};
        return result;
    }

    std::string type_;
    Alignment alignment_;
};

class ZStackNode final : public ViewNode {
  public:
    ZStackNode(std::string type, Alignment alignment, std::vector<AnyView> children)
        : type_(std::move(type)), alignment_(alignment), children_(std::move(children)) {}

    ElementPtr makeElement(const EnvironmentValues& environment, BuildState state,
                           LayoutContext& context) const override {
        std::vector<ElementPtr> elements;
        for (const AnyView& child : children_) {
            detail::expand(child, environment, state.inStack(std::nullopt), context, elements);
        }
        return std::make_unique<ZStackElement>(type_, alignment_, std::move(elements));
    }

  private:
    std::string type_;
    Alignment alignment_;
    std::vector<AnyView> children_;
};

// A group adds no layout: in a stack its children are the stack's; alone, one child stands
// for itself and several are laid out like a ZStack's.
class GroupNode final : public ViewNode {
  public:
    explicit GroupNode(std::vector<AnyView> children) : children_(std::move(children)) {}

    ElementPtr makeElement(const EnvironmentValues& environment, BuildState state,
                           LayoutContext& context) const override {
        std::vector<ElementPtr> elements;
        expand(environment, state, context, elements);
        if (elements.empty()) return makeEmptyElement();
        if (elements.size() == 1) return std::move(elements.front());
        return std::make_unique<ZStackElement>("Group", Alignment::center, std::move(elements));
    }
    void expand(const EnvironmentValues& environment, BuildState state, LayoutContext& context,
                std::vector<ElementPtr>& out) const override {
        for (const AnyView& child : children_) detail::expand(child, environment, state, context, out);
    }

  private:
    std::vector<AnyView> children_;
};

// Flexible along the axis of its stack, never shorter than its minimum; outside a stack it is
// flexible on both axes.
class SpacerElement final : public Element {
  public:
    SpacerElement(std::optional<Axis> axis, double minLength) : axis_(axis), minLength_(minLength) {}

    void draw(DrawContext&) const override {}
    [[nodiscard]] std::string type() const override { return "Spacer"; }
    [[nodiscard]] bool isSpacer() const override { return true; }

  protected:
    Size computeSize(const ProposedSize& proposal, LayoutContext&) override {
        auto flexible = [this](std::optional<double> length) {
            return length ? std::max(minLength_, *length) : minLength_;
        };
        if (!axis_) return Size{flexible(proposal.width), flexible(proposal.height)};
        return size(*axis_, flexible(along(proposal, *axis_)), 0);
    }
    void placeChildren(LayoutContext&) override {}

  private:
    std::optional<Axis> axis_;
    double minLength_;
};

class SpacerNode final : public ViewNode {
  public:
    explicit SpacerNode(double minLength) : minLength_(minLength) {}

    ElementPtr makeElement(const EnvironmentValues&, BuildState state, LayoutContext&) const override {
        return std::make_unique<SpacerElement>(state.stackAxis, minLength_);
    }

  private:
    double minLength_;
};

}  // namespace
}  // namespace detail

VStack::VStack(HorizontalAlignment alignment, std::optional<double> spacing, std::vector<AnyView> children)
    : AnyView(std::make_shared<const detail::StackNode>(
          detail::Axis::vertical, detail::crossAlignment(alignment), spacing, std::move(children))) {}

HStack::HStack(VerticalAlignment alignment, std::optional<double> spacing, std::vector<AnyView> children)
    : AnyView(std::make_shared<const detail::StackNode>(
          detail::Axis::horizontal, detail::crossAlignment(alignment), spacing, std::move(children))) {}

ZStack::ZStack(Alignment alignment, std::vector<AnyView> children)
    : AnyView(std::make_shared<const detail::ZStackNode>("ZStack", alignment, std::move(children))) {}

Spacer::Spacer(std::optional<double> minLength)
    : AnyView(std::make_shared<const detail::SpacerNode>(detail::safeLength(minLength, kDefaultSpacing))) {}

Group::Group(std::vector<AnyView> children)
    : AnyView(std::make_shared<const detail::GroupNode>(std::move(children))) {}

}  // namespace ui
