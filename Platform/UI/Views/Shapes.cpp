#include "UI/Shapes.h"

#include <algorithm>
#include <cmath>

#include "Foundation/Unreachable.h"
#include "UI/Engine/Element.h"
#include "UI/Engine/ViewNode.h"
#include "UI/Views/ShapePath.h"

namespace ui {
namespace detail {
namespace {

struct ShapeGeometry {
    Shape::Kind kind;
    double cornerRadius;
    RoundedCornerStyle style;
    double trimFrom;
    double trimTo;
    const char* name;

    [[nodiscard]] Path path(const Rect& rect) const {
        if (!std::isfinite(rect.width) || !std::isfinite(rect.height)) return Path{};
        double from = trimFrom, to = trimTo;
        if (!normalizeTrim(from, to)) return Path{};
        switch (kind) {
            case Shape::Kind::circle:
                return circlePath(rect, from, to);
            case Shape::Kind::ellipse:
                return ellipsePath(rect, from, to);
            case Shape::Kind::rectangle:
                return trimPath(roundedRectanglePath(rect, 0, style), from, to);
            case Shape::Kind::roundedRectangle:
                return trimPath(roundedRectanglePath(rect, cornerRadius, style), from, to);
            case Shape::Kind::capsule:
                return trimPath(roundedRectanglePath(rect, std::min(rect.width, rect.height) / 2, style),
                                from, to);
        }
        foundation::unreachable("shape kind");
    }
};

struct ShapePaint {
    ShapeStyle style = ShapeStyle::foreground();
    std::optional<StrokeStyle> stroke;  // absent: filled
};

// A shape takes the size it is offered (10 × 10 where unspecified) and fills or strokes its
// outline in that frame; unit points of gradients refer to the frame.
class ShapeElement final : public Element {
  public:
    ShapeElement(ShapeGeometry geometry, ShapePaint paint, ColorScheme scheme, ShapeStyle foreground)
        : geometry_(geometry),
          paint_(std::move(paint)),
          scheme_(scheme),
          foreground_(std::move(foreground)) {}

    void draw(DrawContext& context) const override {
        const Path path = geometry_.path(frame_);
        if (path.empty()) return;
        const Paint paint = paint_.style.resolve(frame_, scheme_, &foreground_);
        if (!paint_.stroke) {
            context.add(FillCommand{path, paint});
            return;
        }
        if (!(paint_.stroke->lineWidth > 0) || !std::isfinite(paint_.stroke->lineWidth)) return;
        context.add(StrokeCommand{path, *paint_.stroke, paint});
    }
    [[nodiscard]] std::string type() const override { return geometry_.name; }
    [[nodiscard]] bool isDecoration() const override { return true; }

  protected:
    Size computeSize(const ProposedSize& proposal, LayoutContext&) override {
        return proposal.replacingUnspecified(Size{10, 10});
    }
    void placeChildren(LayoutContext&) override {}

  private:
    ShapeGeometry geometry_;
    ShapePaint paint_;
    ColorScheme scheme_;
    ShapeStyle foreground_;
};

class ShapeNode final : public ViewNode {
  public:
    ShapeNode(ShapeGeometry geometry, ShapePaint paint) : geometry_(geometry), paint_(std::move(paint)) {}

    ElementPtr makeElement(const EnvironmentValues& environment, BuildState, LayoutContext&) const override {
        return std::make_unique<ShapeElement>(geometry_, paint_, environment.colorScheme(),
                                              environment.foregroundStyle());
    }

  private:
    ShapeGeometry geometry_;
    ShapePaint paint_;
};

std::optional<StrokeStyle> sanitized(StrokeStyle style) {
    if (!std::isfinite(style.lineWidth)) style.lineWidth = 0;
    if (!std::isfinite(style.miterLimit) || style.miterLimit < 1) style.miterLimit = 10;
    bool dashUsable = !style.dash.empty();
    double dashTotal = 0;
    for (const double d : style.dash) {
        if (!std::isfinite(d) || d < 0) dashUsable = false;
        dashTotal += d;
    }
    if (!dashUsable || !(dashTotal > 0)) style.dash.clear();
    if (!std::isfinite(style.dashPhase)) style.dashPhase = 0;
    return style;
}

}  // namespace
}  // namespace detail

Shape::Shape(Kind kind, double cornerRadius, RoundedCornerStyle style)
    : AnyView(), kind_(kind), cornerRadius_(std::isfinite(cornerRadius) ? cornerRadius : 0), style_(style) {
    static_cast<AnyView&>(*this) = fill();
}

const char* Shape::typeName() const {
    switch (kind_) {
        case Kind::rectangle:
            return "Rectangle";
        case Kind::roundedRectangle:
            return "RoundedRectangle";
        case Kind::capsule:
            return "Capsule";
        case Kind::circle:
            return "Circle";
        case Kind::ellipse:
            return "Ellipse";
    }
    foundation::unreachable("shape kind");
}

Shape Shape::trim(double from, double to) const {
    Shape copy = *this;
    copy.trimFrom_ = std::isnan(from) ? 0 : std::clamp(from, 0.0, 1.0);
    copy.trimTo_ = std::isnan(to) ? 0 : std::clamp(to, 0.0, 1.0);
    static_cast<AnyView&>(copy) = copy.fill();
    return copy;
}

AnyView Shape::fill(const ShapeStyle& style) const {
    const detail::ShapeGeometry geometry{kind_, cornerRadius_, style_, trimFrom_, trimTo_, typeName()};
    return AnyView(
        std::make_shared<const detail::ShapeNode>(geometry, detail::ShapePaint{style, std::nullopt}));
}

AnyView Shape::stroke(const ShapeStyle& style, const StrokeStyle& strokeStyle) const {
    const detail::ShapeGeometry geometry{kind_, cornerRadius_, style_, trimFrom_, trimTo_, typeName()};
    return AnyView(std::make_shared<const detail::ShapeNode>(
        geometry, detail::ShapePaint{style, detail::sanitized(strokeStyle)}));
}

AnyView Shape::stroke(const ShapeStyle& style, double lineWidth) const {
    return stroke(style, StrokeStyle{.lineWidth = lineWidth});
}

Path Shape::path(const Rect& rect) const {
    return detail::ShapeGeometry{kind_, cornerRadius_, style_, trimFrom_, trimTo_, typeName()}.path(rect);
}

}  // namespace ui
