#pragma once

// The layout engine's internals, shared by the files that implement views. Not part of the
// public API: views are built through UI/Views.h and laid out through UI/Layout.h.
//
// Two trees: ViewNodes are the immutable values views share; Elements (UI/Engine/Element.h)
// are made from them for one layout pass.

#include <vector>

#include "UI/Engine/BuildState.h"
#include "UI/Engine/Element.h"
#include "UI/Engine/LayoutContext.h"
#include "UI/Environment.h"
#include "UI/View.h"

namespace ui::detail {

class ViewNode {
  public:
    virtual ~ViewNode() = default;

    [[nodiscard]] virtual ElementPtr makeElement(const EnvironmentValues& environment, BuildState state,
                                                 LayoutContext& context) const = 0;

    // Appends the elements this view contributes to a stack: one, none (an empty view), or
    // several (a Group's children, each under the modifiers applied to the group).
    virtual void expand(const EnvironmentValues& environment, BuildState state, LayoutContext& context,
                        std::vector<ElementPtr>& out) const;
};

// Builds the element of a view, or none for an empty view.
ElementPtr makeElement(const AnyView& view, const EnvironmentValues& environment, BuildState state,
                       LayoutContext& context);
void expand(const AnyView& view, const EnvironmentValues& environment, BuildState state,
            LayoutContext& context, std::vector<ElementPtr>& out);

}  // namespace ui::detail
