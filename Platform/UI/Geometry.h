#pragma once

namespace ui {

struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    [[nodiscard]] double minX() const { return x; }
    [[nodiscard]] double minY() const { return y; }
    [[nodiscard]] double maxX() const { return x + width; }
    [[nodiscard]] double maxY() const { return y + height; }
    [[nodiscard]] bool contains(Point p) const {
        return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// An affine map in Cairo's convention: x' = xx*x + xy*y + x0, y' = yx*x + yy*y + y0.
struct Affine {
    double xx = 1, yx = 0, xy = 0, yy = 1, x0 = 0, y0 = 0;

    static Affine translation(double dx, double dy) { return Affine{1, 0, 0, 1, dx, dy}; }
    [[nodiscard]] Point apply(Point p) const {
        return Point{xx * p.x + xy * p.y + x0, yx * p.x + yy * p.y + y0};
    }
    // this ∘ other: apply other first, then this.
    [[nodiscard]] Affine concatenating(const Affine& other) const {
        return Affine{xx * other.xx + xy * other.yx,      yx * other.xx + yy * other.yx,
                      xx * other.xy + xy * other.yy,      yx * other.xy + yy * other.yy,
                      xx * other.x0 + xy * other.y0 + x0, yx * other.x0 + yy * other.y0 + y0};
    }
    friend bool operator==(const Affine&, const Affine&) = default;
};

}  // namespace ui
