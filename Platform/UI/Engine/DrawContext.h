#pragma once

#include <utility>
#include <vector>

#include "UI/DisplayList.h"
#include "UI/Engine/AccessibilityCollector.h"
#include "UI/Geometry.h"

namespace ui::detail {

// The drawing state while the placed tree is turned into commands.
struct DrawContext {
    DisplayList* list = nullptr;
    std::vector<LinkRegion>* links = nullptr;
    Affine transform;                                 // widget coordinates of the current user space
    AccessibilityCollector* accessibility = nullptr;  // absent: nobody reads this drawing

    void add(DisplayCommand command) const { list->commands.push_back(std::move(command)); }
};

// The bounding box of `rect` under `transform`.
Rect transformedBounds(const Rect& rect, const Affine& transform);

}  // namespace ui::detail
