#include "UI/Views/SymbolArtwork.h"

namespace ui::detail {
namespace {

// A four-pointed star: points up, right, down and left, joined by curves pulled in towards
// the centre, the familiar sparkle.
void addStar(Path& path, const Rect& box, double cx, double cy, double rx, double ry) {
    auto at = [&](double x, double y) { return Point{box.x + x * box.width, box.y + y * box.height}; };
    constexpr double pinchNear = 0.08;  // how close the curves pass by the centre
    constexpr double pinchFar = 0.30;
    const Point top = at(cx, cy - ry), right = at(cx + rx, cy), bottom = at(cx, cy + ry),
                left = at(cx - rx, cy);
    path.moveTo(top);
    path.curveTo(at(cx + pinchNear * rx, cy - pinchFar * ry), at(cx + pinchFar * rx, cy - pinchNear * ry),
                 right);
    path.curveTo(at(cx + pinchFar * rx, cy + pinchNear * ry), at(cx + pinchNear * rx, cy + pinchFar * ry),
                 bottom);
    path.curveTo(at(cx - pinchNear * rx, cy + pinchFar * ry), at(cx - pinchFar * rx, cy + pinchNear * ry),
                 left);
    path.curveTo(at(cx - pinchFar * rx, cy - pinchNear * ry), at(cx - pinchNear * rx, cy - pinchFar * ry),
                 top);
    path.close();
}

}  // namespace

std::optional<SymbolArtwork> symbolArtwork(std::string_view name) {
    if (name == "sparkles") return SymbolArtwork{1.0, 1.25, 0.06};
    return std::nullopt;
}

Path symbolPath(std::string_view name, const Rect& box) {
    Path path;
    if (name == "sparkles") {
        addStar(path, box, 0.40, 0.58, 0.40, 0.42);  // the large star, lower left
        addStar(path, box, 0.80, 0.20, 0.20, 0.20);  // upper right
        addStar(path, box, 0.85, 0.85, 0.13, 0.13);  // the small one, lower right
    }
    return path;
}

}  // namespace ui::detail
