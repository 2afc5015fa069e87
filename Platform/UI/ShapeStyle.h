#pragma once

#include <variant>

#include "UI/Color.h"
#include "UI/DisplayList.h"
#include "UI/Geometry.h"
#include "UI/Gradient.h"

namespace ui {

// What fills a shape or colours text: a colour, a gradient, or the foreground style in force
// (`ShapeStyle::foreground()`, what shapes and text use when they name none).
class ShapeStyle {
  public:
    struct Foreground {
        friend bool operator==(const Foreground&, const Foreground&) = default;
    };
    using Value = std::variant<Foreground, Color, LinearGradient, RadialGradient, AngularGradient>;

    ShapeStyle(Color color) : value_(color) {}  // NOLINT(google-explicit-constructor)
    ShapeStyle(LinearGradient gradient)
        : value_(std::move(gradient)) {}  // NOLINT(google-explicit-constructor)
    ShapeStyle(RadialGradient gradient)
        : value_(std::move(gradient)) {}  // NOLINT(google-explicit-constructor)
    ShapeStyle(AngularGradient gradient)
        : value_(std::move(gradient)) {}  // NOLINT(google-explicit-constructor)
    static ShapeStyle foreground() { return ShapeStyle(Foreground{}); }

    [[nodiscard]] bool isForeground() const { return std::holds_alternative<Foreground>(value_); }

    // The display-list paint for a view whose frame is `frame` in the current user space, with
    // colours resolved for `scheme`. `foreground` stands in for Foreground (the one in force);
    // without one, Foreground is the primary colour of the scheme (black in light, white in dark).
    [[nodiscard]] Paint resolve(const Rect& frame, ColorScheme scheme,
                                const ShapeStyle* foreground = nullptr) const;

    friend bool operator==(const ShapeStyle&, const ShapeStyle&) = default;

  private:
    explicit ShapeStyle(Foreground foreground) : value_(foreground) {}
    Value value_;
};

}  // namespace ui
