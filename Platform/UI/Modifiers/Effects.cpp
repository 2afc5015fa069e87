#include <algorithm>
#include <cmath>

#include "Foundation/Unreachable.h"
#include "UI/Engine/PassThroughElement.h"
#include "UI/Engine/WrapperNode.h"
#include "UI/Shapes.h"

namespace ui::detail {
namespace {

// Drawing effects change what is drawn, never the frames layout gives: the child is laid out
// as if the effect were not there.
class TransformElement final : public PassThroughElement {
  public:
    enum class Kind { rotation, scale, offset };
    TransformElement(ElementPtr child, Kind kind, double a, double b, UnitPoint anchor)
        : PassThroughElement(std::move(child)), kind_(kind), a_(a), b_(b), anchor_(anchor) {}

    void draw(DrawContext& context) const override {
        const Affine transform = this->transform();
        const Affine saved = context.transform;
        context.add(PushTransform{transform});
        context.transform = saved.concatenating(transform);
        child_->draw(context);
        context.transform = saved;
        context.add(PopTransform{});
    }
    [[nodiscard]] std::string type() const override {
        switch (kind_) {
            case Kind::rotation:
                return "RotationEffect";
            case Kind::scale:
                return "ScaleEffect";
            case Kind::offset:
                return "Offset";
        }
        foundation::unreachable("transform kind");
    }

  private:
    [[nodiscard]] Affine transform() const {
        if (kind_ == Kind::offset) return Affine::translation(a_, b_);
        const Point anchor = anchor_.in(frame_);
        Affine around;
        if (kind_ == Kind::rotation) {
            // Positive angles turn clockwise on screen (y down).
            const double c = std::cos(a_), s = std::sin(a_);
            around = Affine{c, s, -s, c, 0, 0};
        } else {
            around = Affine{a_, 0, 0, a_, 0, 0};
        }
        return Affine::translation(anchor.x, anchor.y)
            .concatenating(around)
            .concatenating(Affine::translation(-anchor.x, -anchor.y));
    }

    Kind kind_;
    double a_;
    double b_;
    UnitPoint anchor_;
};

class OpacityElement final : public PassThroughElement {
  public:
    OpacityElement(ElementPtr child, double opacity)
        : PassThroughElement(std::move(child)), opacity_(opacity) {}

    void draw(DrawContext& context) const override {
        if (opacity_ <= 0) return;
        if (opacity_ >= 1) {
            child_->draw(context);
            return;
        }
        context.add(PushOpacity{opacity_});
        child_->draw(context);
        context.add(PopOpacity{});
    }
    [[nodiscard]] std::string type() const override { return "Opacity"; }

  private:
    double opacity_;
};

class ClipElement final : public PassThroughElement {
  public:
    ClipElement(ElementPtr child, Shape shape)
        : PassThroughElement(std::move(child)), shape_(std::move(shape)) {}

    void draw(DrawContext& context) const override {
        context.add(PushClip{shape_.path(frame_)});
        child_->draw(context);
        context.add(PopClip{});
    }
    [[nodiscard]] std::string type() const override { return "Clip"; }

  private:
    Shape shape_;
};

double finiteOr(double value, double fallback) {
    return std::isfinite(value) ? value : fallback;
}

}  // namespace

AnyView rotationEffect(const AnyView& view, Angle angle, UnitPoint anchor) {
    const double radians = finiteOr(angle.radians(), 0);
    return wrapped(view, [radians, anchor](ElementPtr child) -> ElementPtr {
        return std::make_unique<TransformElement>(std::move(child), TransformElement::Kind::rotation, radians,
                                                  0, anchor);
    });
}

AnyView scaleEffect(const AnyView& view, double scale, UnitPoint anchor) {
    const double factor = finiteOr(scale, 1);
    return wrapped(view, [factor, anchor](ElementPtr child) -> ElementPtr {
        return std::make_unique<TransformElement>(std::move(child), TransformElement::Kind::scale, factor, 0,
                                                  anchor);
    });
}

AnyView offset(const AnyView& view, double x, double y) {
    const double dx = finiteOr(x, 0), dy = finiteOr(y, 0);
    return wrapped(view, [dx, dy](ElementPtr child) -> ElementPtr {
        return std::make_unique<TransformElement>(std::move(child), TransformElement::Kind::offset, dx, dy,
                                                  UnitPoint::zero);
    });
}

AnyView opacity(const AnyView& view, double value) {
    const double clamped = std::isnan(value) ? 1.0 : std::clamp(value, 0.0, 1.0);
    return wrapped(view, [clamped](ElementPtr child) -> ElementPtr {
        return std::make_unique<OpacityElement>(std::move(child), clamped);
    });
}

AnyView clipShape(const AnyView& view, const Shape& shape) {
    return wrapped(view, [shape](ElementPtr child) -> ElementPtr {
        return std::make_unique<ClipElement>(std::move(child), shape);
    });
}

AnyView clipped(const AnyView& view) {
    return clipShape(view, Rectangle());
}

}  // namespace ui::detail
