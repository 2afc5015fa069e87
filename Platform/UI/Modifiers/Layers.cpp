#include <memory>

#include "UI/Engine/Aligned.h"
#include "UI/Engine/Element.h"
#include "UI/Engine/ViewNode.h"
#include "UI/Shapes.h"

namespace ui::detail {
namespace {

// A background or overlay: the layer is offered the size of the view it decorates and aligned
// in its frame; it never changes that view's size.
class LayerElement final : public Element {
  public:
    LayerElement(ElementPtr content, ElementPtr layer, Alignment alignment, bool behind)
        : content_(std::move(content)), layer_(std::move(layer)), alignment_(alignment), behind_(behind) {}

    void draw(DrawContext& context) const override {
        if (behind_) layer_->draw(context);
        content_->draw(context);
        if (!behind_) layer_->draw(context);
    }
    std::optional<double> baseline(bool last, Size size, LayoutContext& context) override {
        return content_->baseline(last, size, context);
    }
    [[nodiscard]] std::string type() const override { return behind_ ? "Background" : "Overlay"; }
    [[nodiscard]] std::vector<const Element*> children() const override {
        if (behind_) return {layer_.get(), content_.get()};
        return {content_.get(), layer_.get()};
    }
    [[nodiscard]] double layoutPriority() const override { return content_->layoutPriority(); }

  protected:
    Size computeSize(const ProposedSize& proposal, LayoutContext& context) override {
        return content_->sizeThatFits(proposal, context);
    }
    void placeChildren(LayoutContext& context) override {
        content_->place(frame_, context);
        const Size layerSize = layer_->sizeThatFits(ProposedSize::of({frame_.width, frame_.height}), context);
        const Point origin = aligned(layerSize, frame_, alignment_);
        layer_->place(Rect{origin.x, origin.y, layerSize.width, layerSize.height}, context);
    }

  private:
    ElementPtr content_;
    ElementPtr layer_;
    Alignment alignment_;
    bool behind_;
};

class LayerNode final : public ViewNode {
  public:
    LayerNode(AnyView content, AnyView layer, Alignment alignment, bool behind)
        : content_(std::move(content)), layer_(std::move(layer)), alignment_(alignment), behind_(behind) {}

    ElementPtr makeElement(const EnvironmentValues& environment, BuildState state,
                           LayoutContext& context) const override {
        // The layer is built first when it is drawn first, so widget URLs keep drawing order.
        ElementPtr layer, content;
        if (behind_) {
            layer = detail::makeElement(layer_, environment, state.inStack(std::nullopt), context);
            content = detail::makeElement(content_, environment, state.nested(), context);
        } else {
            content = detail::makeElement(content_, environment, state.nested(), context);
            layer = detail::makeElement(layer_, environment, state.inStack(std::nullopt), context);
        }
        return std::make_unique<LayerElement>(std::move(content), std::move(layer), alignment_, behind_);
    }

  private:
    AnyView content_;
    AnyView layer_;
    Alignment alignment_;
    bool behind_;
};

}  // namespace

AnyView background(const AnyView& view, const AnyView& layer, Alignment alignment) {
    return AnyView(std::make_shared<const LayerNode>(view, layer, alignment, true));
}

AnyView background(const AnyView& view, const ShapeStyle& style) {
    return background(view, shapeStyleView(style), Alignment::center);
}

AnyView background(const AnyView& view, const ShapeStyle& style, const Shape& shape) {
    return background(view, shape.fill(style), Alignment::center);
}

AnyView overlay(const AnyView& view, const AnyView& layer, Alignment alignment) {
    return AnyView(std::make_shared<const LayerNode>(view, layer, alignment, false));
}

AnyView shapeStyleView(const ShapeStyle& style) {
    return Rectangle().fill(style);
}

}  // namespace ui::detail
