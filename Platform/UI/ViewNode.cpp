#include "UI/ViewNode.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ui::detail {
namespace {

class EmptyElement final : public Element {
  public:
    void draw(DrawContext&) const override {}
    [[nodiscard]] std::string type() const override { return "EmptyView"; }

  protected:
    Size computeSize(const ProposedSize&, LayoutContext&) override { return Size{}; }
    void placeChildren(LayoutContext&) override {}
};

// A user-defined view: its body, built in the environment in force.
class CustomViewNode final : public ViewNode {
  public:
    explicit CustomViewNode(std::shared_ptr<const CustomViewBody> body) : body_(std::move(body)) {}

    ElementPtr makeElement(const EnvironmentValues& environment, BuildState state,
                           LayoutContext& context) const override;

  private:
    std::shared_ptr<const CustomViewBody> body_;
};

class CustomViewElement final : public PassThroughElement {
  public:
    CustomViewElement(std::string name, ElementPtr child)
        : PassThroughElement(std::move(child)), name_(std::move(name)) {}

    void draw(DrawContext& context) const override { child_->draw(context); }
    [[nodiscard]] std::string type() const override { return name_; }

  private:
    std::string name_;
};

ElementPtr CustomViewNode::makeElement(const EnvironmentValues& environment, BuildState state,
                                       LayoutContext& context) const {
    const AnyView body = body_->body(environment);
    return std::make_unique<CustomViewElement>(
        body_->typeName(), detail::makeElement(body, environment, state.nested(), context));
}

}  // namespace

std::shared_ptr<const ViewNode> makeCustomViewNode(std::shared_ptr<const CustomViewBody> body) {
    return std::make_shared<const CustomViewNode>(std::move(body));
}

std::string readableTypeName(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled != nullptr ? demangled : type.name();
    std::free(demangled);  // NOLINT(cppcoreguidelines-no-malloc): the demangler's buffer
    // "vexla::(anonymous namespace)::Ring<int>" reads as "Ring".
    if (const auto angle = name.find('<'); angle != std::string::npos) name.erase(angle);
    if (const auto colons = name.rfind("::"); colons != std::string::npos) name.erase(0, colons + 2);
    return name;
}

void ViewNode::expand(const EnvironmentValues& environment, BuildState state, LayoutContext& context,
                      std::vector<ElementPtr>& out) const {
    out.push_back(makeElement(environment, state, context));
}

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

void LayoutContext::offerWidgetURL(std::optional<std::string> url, int depth) {
    if (!widgetURL_ || depth >= widgetURL_->depth)
        widgetURL_ = Candidate<std::optional<std::string>>{std::move(url), depth};
}

void LayoutContext::offerContainerBackground(ContainerBackground background, int depth) {
    if (!background_ || depth >= background_->depth)
        background_ = Candidate<ContainerBackground>{std::move(background), depth};
}

std::optional<std::string> LayoutContext::widgetURL() const {
    return widgetURL_ ? widgetURL_->value : std::nullopt;
}

std::optional<ContainerBackground> LayoutContext::containerBackground() const {
    if (!background_) return std::nullopt;
    return background_->value;
}

double alignedOffset(double length, double containerLength, HorizontalAlignment alignment) {
    switch (alignment) {
        case HorizontalAlignment::leading:
            return 0;
        case HorizontalAlignment::center:
            return (containerLength - length) / 2;
        case HorizontalAlignment::trailing:
            return containerLength - length;
    }
    return 0;
}

double alignedOffset(double length, double containerLength, VerticalAlignment alignment) {
    switch (alignment) {
        case VerticalAlignment::top:
            return 0;
        case VerticalAlignment::center:
            return (containerLength - length) / 2;
        case VerticalAlignment::bottom:
        case VerticalAlignment::firstTextBaseline:
        case VerticalAlignment::lastTextBaseline:
            return containerLength - length;
    }
    return 0;
}

Point aligned(Size size, const Rect& container, Alignment alignment) {
    return Point{container.x + alignedOffset(size.width, container.width, alignment.horizontal),
                 container.y + alignedOffset(size.height, container.height, alignment.vertical)};
}

LayoutNode describeTree(const Element& element) {
    LayoutNode node;
    node.type = element.type();
    node.frame = element.frame();
    element.describe(node);
    for (const Element* child : element.children()) {
        if (child != nullptr) node.children.push_back(describeTree(*child));
    }
    return node;
}

ElementPtr makeElement(const AnyView& view, const EnvironmentValues& environment, BuildState state,
                       LayoutContext& context) {
    if (!view.node()) return makeEmptyElement();
    return view.node()->makeElement(environment, state, context);
}

void expand(const AnyView& view, const EnvironmentValues& environment, BuildState state,
            LayoutContext& context, std::vector<ElementPtr>& out) {
    if (view.node()) view.node()->expand(environment, state, context, out);
}

ElementPtr makeEmptyElement() {
    return std::make_unique<EmptyElement>();
}

Rect transformedBounds(const Rect& rect, const Affine& transform) {
    const Point corners[4] = {
        transform.apply({rect.minX(), rect.minY()}), transform.apply({rect.maxX(), rect.minY()}),
        transform.apply({rect.minX(), rect.maxY()}), transform.apply({rect.maxX(), rect.maxY()})};
    double minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Point& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return Rect{minX, minY, maxX - minX, maxY - minY};
}

}  // namespace ui::detail

namespace ui {

AnyView::AnyView() = default;

AnyView::AnyView(std::shared_ptr<const detail::ViewNode> node) : node_(std::move(node)) {}

}  // namespace ui
