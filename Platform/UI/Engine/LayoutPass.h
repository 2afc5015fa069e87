#pragma once

#include "UI/Engine/Element.h"
#include "UI/Engine/LayoutContext.h"
#include "UI/Environment.h"
#include "UI/Geometry.h"
#include "UI/Layout.h"
#include "UI/TextMeasurer.h"
#include "UI/View.h"

namespace ui::detail {

// One layout of a view tree in a size: the root is offered the size and centred in it.
class LayoutPass {
  public:
    LayoutPass(Size size, const TextMeasurer& measurer);

    LayoutResult run(const AnyView& root, const EnvironmentValues& environment);

  private:
    ElementPtr build(const AnyView& root, const EnvironmentValues& environment);
    void placeCentred(Element& root);
    LayoutResult result(const Element& root);

    Size bounds_;
    LayoutContext context_;
};

}  // namespace ui::detail
