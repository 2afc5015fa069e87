#pragma once

#include "UI/Color.h"

namespace ui {

// How the host wants the widget drawn. In accented rendering the container background is
// subdued, the accent group takes the accent tint and everything else one plain tone.
enum class RenderingMode { fullColor, accented };

struct RenderOptions {
    double scale = 2;  // device pixels per point for bitmaps; raster detail inside SVG and PDF
    RenderingMode renderingMode = RenderingMode::fullColor;
    RGBA accentTint{1, 1, 1, 1};
};

}  // namespace ui
