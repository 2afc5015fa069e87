#include "UI/ShapeStyle.h"

#include "UI/UnitPoint.h"

namespace ui {
namespace {

std::vector<GradientStop> resolveStops(const Gradient& gradient, ColorScheme scheme) {
    std::vector<GradientStop> stops;
    stops.reserve(gradient.stops().size());
    for (const Gradient::Stop& stop : gradient.stops()) {
        stops.push_back(GradientStop{stop.location, stop.color.resolve(scheme)});
    }
    return stops;
}

}  // namespace

Paint ShapeStyle::resolve(const Rect& frame, ColorScheme scheme, const ShapeStyle* foreground) const {
    struct Resolver {
        const Rect& frame;
        ColorScheme scheme;
        const ShapeStyle* foreground;

        Paint operator()(const Foreground&) const {
            if (foreground != nullptr && !foreground->isForeground()) {
                return foreground->resolve(frame, scheme);
            }
            return scheme == ColorScheme::dark ? RGBA{1, 1, 1, 1} : RGBA{0, 0, 0, 1};
        }
        Paint operator()(const Color& color) const { return color.resolve(scheme); }
        Paint operator()(const LinearGradient& g) const {
            return LinearPaint{g.startPoint.in(frame), g.endPoint.in(frame),
                               resolveStops(g.gradient, scheme)};
        }
        Paint operator()(const RadialGradient& g) const {
            return RadialPaint{g.center.in(frame), g.startRadius, g.endRadius,
                               resolveStops(g.gradient, scheme)};
        }
        Paint operator()(const AngularGradient& g) const {
            return ConicPaint{g.center.in(frame), g.startAngle.radians(), g.endAngle.radians(),
                              resolveStops(g.gradient, scheme)};
        }
    };
    return std::visit(Resolver{frame, scheme, foreground}, value_);
}

}  // namespace ui
