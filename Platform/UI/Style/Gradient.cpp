#include "UI/Gradient.h"

#include <algorithm>
#include <cmath>

namespace ui {

Gradient::Gradient(std::vector<Color> colors) {
    const std::size_t count = colors.size();
    stops_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double location = count == 1 ? 0.0 : static_cast<double>(i) / static_cast<double>(count - 1);
        stops_.push_back(Stop{colors[i], location});
    }
}

Gradient Gradient::withStops(std::vector<Stop> stops) {
    Gradient gradient;
    for (Stop& stop : stops) {
        stop.location = std::isfinite(stop.location) ? std::clamp(stop.location, 0.0, 1.0) : 0.0;
    }
    std::stable_sort(stops.begin(), stops.end(),
                     [](const Stop& a, const Stop& b) { return a.location < b.location; });
    gradient.stops_ = std::move(stops);
    return gradient;
}

}  // namespace ui
