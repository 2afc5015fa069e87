#pragma once

#include "UI/DisplayList.h"
#include "UI/View.h"

namespace ui {

// Circular corners are quarter circles; continuous corners ease into the straight edges (a
// squircle-like curve that starts about 1.5 radii from the corner), as the platform draws them.
enum class RoundedCornerStyle { circular, continuous };

// A shape is a view that fills its frame (the proposed size, 10 × 10 when unspecified) with the
// foreground style; `fill` and `stroke` give it a style of its own. Outlines start at 3 o'clock
// (the rightmost point, or the middle of the trailing edge) and run clockwise on screen, so
// `trim(from, to)` takes fractions of that outline, each limited to 0...1. An empty trim draws
// nothing, not even caps.
class Shape : public AnyView {
  public:
    enum class Kind { rectangle, roundedRectangle, capsule, circle, ellipse };

    [[nodiscard]] Shape trim(double from, double to) const;
    [[nodiscard]] AnyView fill(const ShapeStyle& style = ShapeStyle::foreground()) const;
    [[nodiscard]] AnyView stroke(const ShapeStyle& style, const StrokeStyle& strokeStyle) const;
    [[nodiscard]] AnyView stroke(const ShapeStyle& style = ShapeStyle::foreground(),
                                 double lineWidth = 1) const;

    // The (trimmed) outline of this shape in `rect`.
    [[nodiscard]] Path path(const Rect& rect) const;

    [[nodiscard]] const char* typeName() const;

  protected:
    Shape(Kind kind, double cornerRadius, RoundedCornerStyle style);

  private:
    Kind kind_;
    double cornerRadius_ = 0;
    RoundedCornerStyle style_ = RoundedCornerStyle::circular;
    double trimFrom_ = 0;
    double trimTo_ = 1;
};

class Rectangle : public Shape {
  public:
    Rectangle() : Shape(Kind::rectangle, 0, RoundedCornerStyle::circular) {}
};

// Corner radius in points, limited to half the shorter side.
class RoundedRectangle : public Shape {
  public:
    explicit RoundedRectangle(double cornerRadius, RoundedCornerStyle style = RoundedCornerStyle::circular)
        : Shape(Kind::roundedRectangle, cornerRadius, style) {}
};

// A rounded rectangle whose corner radius is half its shorter side.
class Capsule : public Shape {
  public:
    explicit Capsule(RoundedCornerStyle style = RoundedCornerStyle::circular)
        : Shape(Kind::capsule, 0, style) {}
};

// The largest circle centred in the frame.
class Circle : public Shape {
  public:
    Circle() : Shape(Kind::circle, 0, RoundedCornerStyle::circular) {}
};

class Ellipse : public Shape {
  public:
    Ellipse() : Shape(Kind::ellipse, 0, RoundedCornerStyle::circular) {}
};

}  // namespace ui
