#include "UI/Rendering/RenderModeColors.h"

#include <algorithm>
#include <cmath>

namespace ui {
namespace {

constexpr double kSubduedBrightness = 0.25;

double unit(double v) {
    return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
}

}  // namespace

RGBA colorForRenderingMode(const RGBA& color, std::optional<GroupRole> role, const RenderOptions& options) {
    if (options.renderingMode == RenderingMode::fullColor) return color;
    const double alpha = unit(color.alpha);
    if (role == GroupRole::accent) {
        const RGBA& tint = options.accentTint;
        return RGBA{unit(tint.red), unit(tint.green), unit(tint.blue), alpha * unit(tint.alpha)};
    }
    if (role == GroupRole::backdrop) {
        // Rec. 709 luma of the sRGB components: close enough for a dimmed backdrop.
        const double luma = 0.2126 * unit(color.red) + 0.7152 * unit(color.green) + 0.0722 * unit(color.blue);
        const double grey = luma * kSubduedBrightness;
        return RGBA{grey, grey, grey, alpha};
    }
    return RGBA{1, 1, 1, alpha};
}

}  // namespace ui
