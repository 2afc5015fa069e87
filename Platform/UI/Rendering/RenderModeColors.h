#pragma once

#include <optional>

#include "UI/Color.h"
#include "UI/DisplayList.h"
#include "UI/RenderOptions.h"

namespace ui {

// Accented rendering by substituting colours, which keeps every shape a vector:
// - the accent group takes the accent tint, keeping each colour's alpha (times the tint's);
// - the container background is desaturated to its luma and dimmed to a quarter, so it stays
//   recognisable behind the tinted content without competing with it;
// - everything else is drawn in one plain tone, white at the colour's own alpha.
// `role` is the innermost group in force, if any. Full-colour rendering returns colours unchanged.
RGBA colorForRenderingMode(const RGBA& color, std::optional<GroupRole> role, const RenderOptions& options);

}  // namespace ui
