#pragma once

#include <functional>

#include "UI/View.h"

namespace ui {

struct GeometryProxy {
    Size size;           // the size the reader was given
    Rect frameInWidget;  // where it sits, in widget coordinates
};

// Takes the whole size it is offered (10 × 10 for an unspecified axis) and builds its content
// from it; the content is offered that size and placed at the reader's top-leading corner.
class GeometryReader : public AnyView {
  public:
    explicit GeometryReader(std::function<AnyView(const GeometryProxy&)> content);
};

}  // namespace ui
