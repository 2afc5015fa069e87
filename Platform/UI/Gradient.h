#pragma once

#include <vector>

#include "UI/Angle.h"
#include "UI/Color.h"
#include "UI/UnitPoint.h"

namespace ui {

// Colours along a gradient. Made from colours alone, they are spaced evenly from 0 to 1.
class Gradient {
  public:
    struct Stop {
        Color color;
        double location = 0;
        friend bool operator==(const Stop&, const Stop&) = default;
    };

    Gradient(std::vector<Color> colors);  // NOLINT(google-explicit-constructor): reads like the platform
    static Gradient withStops(std::vector<Stop> stops);

    [[nodiscard]] const std::vector<Stop>& stops() const { return stops_; }
    friend bool operator==(const Gradient&, const Gradient&) = default;

  private:
    Gradient() = default;
    std::vector<Stop> stops_;
};

// From startPoint to endPoint, unit points of the painted view's frame.
struct LinearGradient {
    LinearGradient(Gradient gradient_, UnitPoint startPoint_, UnitPoint endPoint_)
        : gradient(std::move(gradient_)), startPoint(startPoint_), endPoint(endPoint_) {}

    Gradient gradient;
    UnitPoint startPoint;
    UnitPoint endPoint;
    friend bool operator==(const LinearGradient&, const LinearGradient&) = default;
};

// Circles about `center` (a unit point); radii in points, the last colour continuing beyond
// endRadius.
struct RadialGradient {
    RadialGradient(Gradient gradient_, UnitPoint center_, double startRadius_, double endRadius_)
        : gradient(std::move(gradient_)), center(center_), startRadius(startRadius_), endRadius(endRadius_) {}

    Gradient gradient;
    UnitPoint center;
    double startRadius = 0;
    double endRadius = 0;
    friend bool operator==(const RadialGradient&, const RadialGradient&) = default;
};

// Around `center`, clockwise from 3 o'clock; the nearest end colour outside [start, end].
struct AngularGradient {
    AngularGradient(Gradient gradient_, UnitPoint center_, Angle startAngle_, Angle endAngle_)
        : gradient(std::move(gradient_)), center(center_), startAngle(startAngle_), endAngle(endAngle_) {}
    AngularGradient(Gradient gradient_, UnitPoint center_)
        : AngularGradient(std::move(gradient_), center_, Angle::degrees(0), Angle::degrees(360)) {}

    Gradient gradient;
    UnitPoint center;
    Angle startAngle;
    Angle endAngle;
    friend bool operator==(const AngularGradient&, const AngularGradient&) = default;
};

}  // namespace ui
