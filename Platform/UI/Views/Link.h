#pragma once

#include "UI/URL.h"
#include "UI/View.h"

namespace ui {

// A clickable label: a click inside the label's frame opens `destination` (the innermost link
// wins over enclosing links and over the widget URL).
class Link : public AnyView {
  public:
    Link(const URL& destination, const AnyView& label);
};

}  // namespace ui
