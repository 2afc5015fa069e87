#pragma once

#include <optional>

#include "UI/Engine/Axis.h"

namespace ui::detail {

// Where a view is being built: the axis of the stack it stands in (spacers need it) and how
// deep it is in the tree.
struct BuildState {
    std::optional<Axis> stackAxis;
    int depth = 0;

    [[nodiscard]] BuildState nested() const { return BuildState{stackAxis, depth + 1}; }
    [[nodiscard]] BuildState inStack(std::optional<Axis> axis) const { return BuildState{axis, depth + 1}; }
};

}  // namespace ui::detail
