#include "UI/Engine/LayoutPass.h"

#include <cmath>
#include <map>

#include "Foundation/Unreachable.h"
#include "UI/DrawingBackEnd.h"
#include "UI/Engine/Aligned.h"
#include "UI/Engine/BuildState.h"
#include "UI/Engine/DrawContext.h"
#include "UI/Engine/ViewNode.h"

namespace ui {
namespace detail {
namespace {

double safeLength(double length) {
    return std::isfinite(length) && length > 0 ? length : 0;
}

using AccessibilityMarks = std::map<const Element*, AccessibilityExposed>;

// A placed tree as the laid-out tree of the dump, each node with what a reader meets there.
LayoutNode describeTree(const Element& element, const AccessibilityMarks& marks) {
    LayoutNode node;
    node.type = element.type();
    node.frame = element.frame();
    element.describe(node);
    if (const auto mark = marks.find(&element); mark != marks.end()) {
        node.accessibility = mark->second;
    } else if (element.isDecoration()) {
        node.accessibility = AccessibilityHidden{};
    }
    for (const Element* child : element.children()) {
        if (child != nullptr) node.children.push_back(describeTree(*child, marks));
    }
    return node;
}

void collect(const LayoutNode& node, std::string_view type, std::vector<const LayoutNode*>& out) {
    if (node.type == type) out.push_back(&node);
    for (const LayoutNode& child : node.children) collect(child, type, out);
}

}  // namespace

LayoutPass::LayoutPass(Size size, const TextMeasurer& measurer)
    : bounds_{safeLength(size.width), safeLength(size.height)}, context_(measurer) {}

LayoutResult LayoutPass::run(const AnyView& root, const EnvironmentValues& environment) {
    // 1. Build the elements for this environment (user bodies run here, in the environment in
    //    force where they stand).
    const ElementPtr element = build(root, environment);
    // 2. Offer the root the whole size and centre its answer in it.
    placeCentred(*element);
    // 3. Draw the placed tree into the display list, collecting what a reader meets, then
    //    describe it.
    return result(*element);
}

ElementPtr LayoutPass::build(const AnyView& root, const EnvironmentValues& environment) {
    return makeElement(root, environment, BuildState{}, context_);
}

void LayoutPass::placeCentred(Element& root) {
    const Size chosen = root.sizeThatFits(ProposedSize::of(bounds_), context_);
    const Point origin = aligned(chosen, Rect{0, 0, bounds_.width, bounds_.height}, Alignment::center);
    root.place(Rect{origin.x, origin.y, chosen.width, chosen.height}, context_);
}

LayoutResult LayoutPass::result(const Element& root) {
    LayoutResult result;
    result.size = bounds_;
    result.displayList.size = bounds_;
    AccessibilityCollector accessibility(Rect{0, 0, bounds_.width, bounds_.height});
    DrawContext draw{&result.displayList, &result.links, Affine{}, &accessibility};
    root.draw(draw);
    result.accessibility = accessibility.finish();
    result.root = describeTree(root, accessibility.marks());
    // The root stands for the container unless it is an element or decoration itself.
    if (!result.root.accessibility) {
        result.root.accessibility = AccessibilityExposed{AccessibilityRole::container, std::nullopt};
    }
    result.preferences = context_.preferences();
    return result;
}

}  // namespace detail

LayoutResult layout(const AnyView& root, Size size, const EnvironmentValues& environment,
                    const TextMeasurer& measurer) {
    return detail::LayoutPass(size, measurer).run(root, environment);
}

LayoutResult layout(const AnyView& root, Size size, const EnvironmentValues& environment) {
    const DrawingBackEnd* backEnd = drawingBackEnd();
    // Whoever lays out for drawing checks that it can draw first (drawingUnavailableReason).
    if (backEnd == nullptr) foundation::unreachable("a layout without the drawing back end's text measurer");
    return layout(root, size, environment, backEnd->textMeasurerForThisThread());
}

std::vector<const LayoutNode*> LayoutResult::find(std::string_view type) const {
    std::vector<const LayoutNode*> nodes;
    detail::collect(root, type, nodes);
    return nodes;
}

}  // namespace ui
