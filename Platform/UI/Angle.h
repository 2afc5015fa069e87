#pragma once

#include <numbers>

namespace ui {

// A full turn, in radians.
inline constexpr double kFullTurn = 2 * std::numbers::pi;

// An angle; positive angles turn clockwise on screen (y points down), 0 is 3 o'clock.
class Angle {
  public:
    constexpr Angle() = default;
    static constexpr Angle degrees(double value) { return Angle(value * std::numbers::pi / 180.0); }

    [[nodiscard]] constexpr double radians() const { return radians_; }

    friend constexpr bool operator==(const Angle&, const Angle&) = default;

  private:
    constexpr explicit Angle(double radians) : radians_(radians) {}
    double radians_ = 0;
};

}  // namespace ui
