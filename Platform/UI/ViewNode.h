#pragma once

// The layout engine's internals, shared by the files that implement views. Not part of the
// public API: views are built through UI/Views.h and laid out through UI/Layout.h.
//
// Two trees: ViewNodes are the immutable values views share; Elements are made from them for
// one layout pass (environment resolved, user bodies expanded) and hold the frames layout gives.
// Every element answers sizeThatFits for a proposal, is then placed in a frame (widget
// coordinates), and finally draws into the display list.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "UI/DisplayList.h"
#include "UI/Environment.h"
#include "UI/Layout.h"
#include "UI/ProposedSize.h"
#include "UI/TextMeasurer.h"
#include "UI/View.h"

namespace ui::detail {

enum class Axis { horizontal, vertical };

class Element;
using ElementPtr = std::unique_ptr<Element>;

// What one layout pass shares: the measurer, and the widget URL and container background found
// while building (innermost wins, then the later one).
class LayoutContext {
  public:
    explicit LayoutContext(const TextMeasurer& measurer) : measurer_(measurer) {}

    [[nodiscard]] const TextMeasurer& measurer() const { return measurer_; }

    void offerWidgetURL(std::optional<std::string> url, int depth);
    void offerContainerBackground(ContainerBackground background, int depth);

    [[nodiscard]] std::optional<std::string> widgetURL() const;
    [[nodiscard]] std::optional<ContainerBackground> containerBackground() const;

  private:
    template <class T>
    // Always built with both members. No default member initializer: clang 14 to 16 crash on one
    // in this nested template, and the fuzzing build uses clang.
    struct Candidate {
        T value;
        int depth;
    };
    const TextMeasurer& measurer_;
    std::optional<Candidate<std::optional<std::string>>> widgetURL_;
    std::optional<Candidate<ContainerBackground>> background_;
};

// Where a view is being built: the axis of the stack it stands in (spacers need it) and how
// deep it is in the tree.
struct BuildState {
    std::optional<Axis> stackAxis;
    int depth = 0;

    [[nodiscard]] BuildState nested() const { return BuildState{stackAxis, depth + 1}; }
    [[nodiscard]] BuildState inStack(std::optional<Axis> axis) const { return BuildState{axis, depth + 1}; }
};

class ViewNode {
  public:
    virtual ~ViewNode() = default;

    [[nodiscard]] virtual ElementPtr makeElement(const EnvironmentValues& environment, BuildState state,
                                                 LayoutContext& context) const = 0;

    // Appends the elements this view contributes to a stack: one, none (an empty view), or
    // several (a Group's children, each under the modifiers applied to the group).
    virtual void expand(const EnvironmentValues& environment, BuildState state, LayoutContext& context,
                        std::vector<ElementPtr>& out) const;
};

// The drawing state while the placed tree is turned into commands.
struct DrawContext {
    DisplayList* list = nullptr;
    std::vector<LinkRegion>* links = nullptr;
    Affine transform;  // widget coordinates of the current user space

    void add(DisplayCommand command) const { list->commands.push_back(std::move(command)); }
};

class Element {
  public:
    virtual ~Element() = default;

    // Memoised: stacks ask the same child several times for one proposal.
    Size sizeThatFits(const ProposedSize& proposal, LayoutContext& context);

    // Records the frame and places the children inside it.
    void place(const Rect& frame, LayoutContext& context) {
        frame_ = frame;
        placeChildren(context);
    }

    virtual void draw(DrawContext& context) const = 0;

    // Distance from the top of this view, at `size`, to its first (or last) text baseline;
    // absent for views without text.
    virtual std::optional<double> baseline(bool last, Size size, LayoutContext& context);

    [[nodiscard]] virtual std::string type() const = 0;
    virtual void describe(LayoutNode& node) const;
    [[nodiscard]] virtual std::vector<const Element*> children() const { return {}; }

    [[nodiscard]] virtual double layoutPriority() const { return 0; }
    [[nodiscard]] virtual bool isSpacer() const { return false; }

    [[nodiscard]] const Rect& frame() const { return frame_; }

  protected:
    virtual Size computeSize(const ProposedSize& proposal, LayoutContext& context) = 0;
    virtual void placeChildren(LayoutContext& context) = 0;

    Rect frame_;

  private:
    struct Measured {
        ProposedSize proposal;
        Size size;
    };
    std::vector<Measured> measured_;
};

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

// The position of a child of `size` aligned in `container`.
Point aligned(Size size, const Rect& container, Alignment alignment);
double alignedOffset(double length, double containerLength, HorizontalAlignment alignment);
double alignedOffset(double length, double containerLength, VerticalAlignment alignment);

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

// A placed tree as the laid-out tree of the dump.
LayoutNode describeTree(const Element& element);

// Lengths of one axis / the other, for the algorithms written once for both.
inline double along(Size size, Axis axis) {
    return axis == Axis::horizontal ? size.width : size.height;
}
inline double across(Size size, Axis axis) {
    return axis == Axis::horizontal ? size.height : size.width;
}
inline std::optional<double> along(const ProposedSize& p, Axis axis) {
    return axis == Axis::horizontal ? p.width : p.height;
}
inline std::optional<double> across(const ProposedSize& p, Axis axis) {
    return axis == Axis::horizontal ? p.height : p.width;
}
inline ProposedSize proposal(Axis axis, std::optional<double> alongLength,
                             std::optional<double> acrossLength) {
    return axis == Axis::horizontal ? ProposedSize{alongLength, acrossLength}
                                    : ProposedSize{acrossLength, alongLength};
}
inline Size size(Axis axis, double alongLength, double acrossLength) {
    return axis == Axis::horizontal ? Size{alongLength, acrossLength} : Size{acrossLength, alongLength};
}

// Builds the element of a view, or none for an empty view.
ElementPtr makeElement(const AnyView& view, const EnvironmentValues& environment, BuildState state,
                       LayoutContext& context);
void expand(const AnyView& view, const EnvironmentValues& environment, BuildState state,
            LayoutContext& context, std::vector<ElementPtr>& out);

// For modifiers in a stack: a modifier on a Group applies to each of the group's children.
template <class Wrap>
void expandEach(const AnyView& child, const EnvironmentValues& environment, BuildState state,
                LayoutContext& context, std::vector<ElementPtr>& out, const Wrap& wrap) {
    std::vector<ElementPtr> inner;
    expand(child, environment, state.nested(), context, inner);
    for (ElementPtr& element : inner) out.push_back(wrap(std::move(element)));
}

// Whether a modifier on a Group in a stack wraps each of the group's children or the group as one.
enum class GroupWrapping { eachChild, whole };

// The node of a modifier whose element wraps its child's: `wrap` is a function of the built child.
template <class Wrap>
class WrapperNode final : public ViewNode {
  public:
    WrapperNode(AnyView child, Wrap wrap, GroupWrapping grouping)
        : child_(std::move(child)), wrap_(std::move(wrap)), grouping_(grouping) {}

    ElementPtr makeElement(const EnvironmentValues& environment, BuildState state,
                           LayoutContext& context) const override {
        return wrap_(detail::makeElement(child_, environment, state.nested(), context));
    }
    void expand(const EnvironmentValues& environment, BuildState state, LayoutContext& context,
                std::vector<ElementPtr>& out) const override {
        if (grouping_ == GroupWrapping::whole) {
            ViewNode::expand(environment, state, context, out);
        } else {
            expandEach(child_, environment, state, context, out, wrap_);
        }
    }

  private:
    AnyView child_;
    Wrap wrap_;
    GroupWrapping grouping_;
};

template <class Wrap>
AnyView wrapped(const AnyView& view, Wrap wrap, GroupWrapping grouping = GroupWrapping::eachChild) {
    return AnyView(std::make_shared<const WrapperNode<Wrap>>(view, std::move(wrap), grouping));
}

// The element of a view that takes no space and draws nothing.
ElementPtr makeEmptyElement();

// The bounding box of `rect` under `transform`.
Rect transformedBounds(const Rect& rect, const Affine& transform);

}  // namespace ui::detail
