#pragma once

#include "UI/Engine/Element.h"

namespace ui::detail {

// The element of a view that takes no space and draws nothing.
ElementPtr makeEmptyElement();

}  // namespace ui::detail
