#include "UI/Engine/Aligned.h"

#include "Foundation/Unreachable.h"

namespace ui::detail {

double alignedOffset(double length, double containerLength, HorizontalAlignment alignment) {
    switch (alignment) {
        case HorizontalAlignment::leading:
            return 0;
        case HorizontalAlignment::center:
            return (containerLength - length) / 2;
        case HorizontalAlignment::trailing:
            return containerLength - length;
    }
    foundation::unreachable("horizontal alignment");
}

double alignedOffset(double length, double containerLength, VerticalAlignment alignment) {
    switch (alignment) {
        case VerticalAlignment::top:
            return 0;
        case VerticalAlignment::center:
            return (containerLength - length) / 2;
        case VerticalAlignment::bottom:
        case VerticalAlignment::firstTextBaseline:
        case VerticalAlignment::lastTextBaseline:
            return containerLength - length;
    }
    foundation::unreachable("vertical alignment");
}

Point aligned(Size size, const Rect& container, Alignment alignment) {
    return Point{container.x + alignedOffset(size.width, container.width, alignment.horizontal),
                 container.y + alignedOffset(size.height, container.height, alignment.vertical)};
}

}  // namespace ui::detail
