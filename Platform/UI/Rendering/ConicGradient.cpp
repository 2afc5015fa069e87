#include "UI/ConicGradient.h"
#include "UI/Angle.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ui {
namespace {

// Remainder in [0, 2π).
double wrapTurn(double angle) {
    double r = std::fmod(angle, kFullTurn);
    if (r < 0) r += kFullTurn;
    return r >= kFullTurn ? 0.0 : r;
}

double clamp01(double v) {
    return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
}

// The sweep of one gradient, worked out once so that each pixel costs one atan2 and a few flops.
class Sweep {
  public:
    Sweep(double start, double end) : start_(start), end_(end), span_(end - start) {
        direction_ = span_ < 0 ? -1.0 : 1.0;
        magnitude_ = std::abs(span_);
        // Within rounding of a whole turn counts as one (a full ring's end angle is 2π computed).
        fullTurn_ = magnitude_ >= kFullTurn - 1e-9;
    }

    [[nodiscard]] double locationOf(double angle) const {
        if (fullTurn_) {
            // The last full turn: the angle congruent to `angle` within (end − 2π, end].
            const double back = wrapTurn(direction_ * (end_ - angle));
            return (magnitude_ - back) / magnitude_;
        }
        const double along = wrapTurn(direction_ * (angle - start_));
        if (magnitude_ == 0) return along < std::numbers::pi ? 1.0 : 0.0;
        if (along <= magnitude_) return along / magnitude_;
        // In the gap: the first half follows the end, the second half leads into the start.
        const double gap = kFullTurn - magnitude_;
        return (along - magnitude_) < gap / 2 ? 1.0 : 0.0;
    }

  private:
    double start_;
    double end_;
    double span_;
    double direction_ = 1;
    double magnitude_ = 0;
    bool fullTurn_ = false;
};

std::uint32_t premultipliedWord(const RGBA& color) {
    const double a = clamp01(color.alpha);
    const auto byte = [](double v) { return static_cast<std::uint32_t>(std::lround(clamp01(v) * 255.0)); };
    return byte(a) << 24 | byte(color.red * a) << 16 | byte(color.green * a) << 8 | byte(color.blue * a);
}

// Colours sampled finely enough along the gradient that quantising the location changes an
// 8-bit channel by well under one step.
constexpr int kTableSize = 4096;

}  // namespace

std::optional<double> conicLocation(double angle, double startAngle, double endAngle) {
    if (!std::isfinite(angle) || !std::isfinite(startAngle) || !std::isfinite(endAngle)) return std::nullopt;
    if (!std::isfinite(endAngle - startAngle)) return std::nullopt;
    return Sweep(startAngle, endAngle).locationOf(angle);
}

std::vector<GradientStop> sanitizedStops(std::span<const GradientStop> stops) {
    std::vector<GradientStop> result;
    result.reserve(stops.size());
    for (const GradientStop& stop : stops) {
        if (!std::isfinite(stop.location)) continue;
        result.push_back(GradientStop{std::clamp(stop.location, 0.0, 1.0),
                                      RGBA{clamp01(stop.color.red), clamp01(stop.color.green),
                                           clamp01(stop.color.blue), clamp01(stop.color.alpha)}});
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const GradientStop& a, const GradientStop& b) { return a.location < b.location; });
    return result;
}

RGBA colorAtLocation(std::span<const GradientStop> stops, double location) {
    if (stops.empty()) return RGBA{};
    if (!(location > stops.front().location)) return stops.front().color;
    if (location >= stops.back().location) return stops.back().color;
    // The last stop at or before `location`; the next one is strictly after it.
    std::size_t i = 0;
    while (i + 1 < stops.size() && stops[i + 1].location <= location) ++i;
    const GradientStop& a = stops[i];
    const GradientStop& b = stops[i + 1];
    const double t = (location - a.location) / (b.location - a.location);
    const auto mix = [t](double x, double y) { return x + (y - x) * t; };
    return RGBA{mix(a.color.red, b.color.red), mix(a.color.green, b.color.green),
                mix(a.color.blue, b.color.blue), mix(a.color.alpha, b.color.alpha)};
}

bool rasterizeConic(const ConicPaint& paint, const Affine& userToRaster, std::span<std::uint32_t> pixels,
                    int width, int height, int strideWords) {
    if (width <= 0 || height <= 0 || strideWords < width) return false;
    if (pixels.size() < static_cast<std::size_t>(strideWords) * (height - 1) + width) return false;
    if (!std::isfinite(paint.center.x) || !std::isfinite(paint.center.y)) return false;
    if (!conicLocation(0, paint.startAngle, paint.endAngle)) return false;
    const std::vector<GradientStop> stops = sanitizedStops(paint.stops);
    if (stops.empty()) return false;

    const Affine& m = userToRaster;
    const double det = m.xx * m.yy - m.xy * m.yx;
    if (!std::isfinite(det) || std::abs(det) < 1e-12) return false;
    // Raster to user space.
    const Affine inverse{m.yy / det,
                         -m.yx / det,
                         -m.xy / det,
                         m.xx / det,
                         (m.xy * m.y0 - m.yy * m.x0) / det,
                         (m.yx * m.x0 - m.xx * m.y0) / det};
    if (!std::isfinite(inverse.x0) || !std::isfinite(inverse.y0)) return false;

    std::vector<std::uint32_t> table(kTableSize);
    for (int k = 0; k < kTableSize; ++k) {
        table[k] = premultipliedWord(colorAtLocation(stops, static_cast<double>(k) / (kTableSize - 1)));
    }

    const Sweep sweep(paint.startAngle, paint.endAngle);
    for (int j = 0; j < height; ++j) {
        std::uint32_t* row = pixels.data() + static_cast<std::size_t>(j) * strideWords;
        // User-space offset from the centre of pixel (0, j), stepped one pixel at a time.
        const Point first = inverse.apply(Point{0.5, j + 0.5});
        double dx = first.x - paint.center.x;
        double dy = first.y - paint.center.y;
        for (int i = 0; i < width; ++i) {
            const double location = sweep.locationOf(std::atan2(dy, dx));
            row[i] = table[static_cast<std::size_t>(std::lround(location * (kTableSize - 1)))];
            dx += inverse.xx;
            dy += inverse.yx;
        }
    }
    return true;
}

}  // namespace ui
