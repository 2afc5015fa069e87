#pragma once

#include <optional>
#include <string_view>

#include "UI/DisplayList.h"
#include "UI/Geometry.h"

namespace ui::detail {

// Our own vector artwork for the platform symbols the widget uses, as filled outlines.
struct SymbolArtwork {
    double aspectRatio = 1;      // width / height of the symbol's box
    double heightPerCap = 1.25;  // box height as a multiple of the font's cap height
    double descent = 0.06;       // how far the box reaches below the baseline, share of its height
};

std::optional<SymbolArtwork> symbolArtwork(std::string_view name);

// The symbol's outline filling `box`.
Path symbolPath(std::string_view name, const Rect& box);

}  // namespace ui::detail
