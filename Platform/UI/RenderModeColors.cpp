#include "UI/RenderModeColors.h"

#include <algorithm>
#include <cmath>

namespace ui {
namespace {

constexpr double subduedBrightness = 0.25;

double unit(double v) {
    return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
}

template <typename Gradient>
Gradient withStopColors(Gradient gradient, std::optional<GroupRole> role, const RenderOptions& options) {
    for (GradientStop& stop : gradient.stops) stop.color = colorForRenderingMode(stop.color, role, options);
    return gradient;
}

}  // namespace

RGBA colorForRenderingMode(const RGBA& color, std::optional<GroupRole> role, const RenderOptions& options) {
    if (options.renderingMode == RenderingMode::fullColor) return color;
    const double alpha = unit(color.alpha);
    if (role == GroupRole::accent) {
        const RGBA& tint = options.accentTint;
        return RGBA{unit(tint.red), unit(tint.green), unit(tint.blue), alpha * unit(tint.alpha)};
    }
    if (role == GroupRole::containerBackground) {
        // Rec. 709 luma of the sRGB components: close enough for a dimmed backdrop.
        const double luma = 0.2126 * unit(color.red) + 0.7152 * unit(color.green) + 0.0722 * unit(color.blue);
        const double grey = luma * subduedBrightness;
        return RGBA{grey, grey, grey, alpha};
    }
    return RGBA{1, 1, 1, alpha};
}

Paint paintForRenderingMode(const Paint& paint, std::optional<GroupRole> role, const RenderOptions& options) {
    if (options.renderingMode == RenderingMode::fullColor) return paint;
    return std::visit(
        [&](const auto& p) -> Paint {
            using T = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<T, RGBA>) {
                return colorForRenderingMode(p, role, options);
            } else {
                return withStopColors(p, role, options);
            }
        },
        paint);
}

}  // namespace ui
