#pragma once

#include "UI/Alignment.h"
#include "UI/Geometry.h"

namespace ui::detail {

// The position of a child of `size` aligned in `container`.
Point aligned(Size size, const Rect& container, Alignment alignment);

// The offset of a length aligned in a container's length. On the vertical axis the text
// baselines count as the bottom edge: there is no text to line up with here.
double alignedOffset(double length, double containerLength, HorizontalAlignment alignment);
double alignedOffset(double length, double containerLength, VerticalAlignment alignment);

}  // namespace ui::detail
