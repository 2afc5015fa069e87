#include "UI/Color.h"

#include <algorithm>

#include "Foundation/Unreachable.h"

namespace ui {
namespace {

struct NamedValues {
    RGBA light;
    RGBA dark;
};

constexpr RGBA rgb8(int r, int g, int b) {
    return RGBA{r / 255.0, g / 255.0, b / 255.0, 1.0};
}

// The platform's system colours in their light and dark appearances.
NamedValues valuesOf(Color::Name name) {
    switch (name) {
        case Color::Name::white:
            return {RGBA{1, 1, 1, 1}, RGBA{1, 1, 1, 1}};
        case Color::Name::cyan:
            return {rgb8(50, 173, 230), rgb8(100, 210, 255)};
        case Color::Name::green:
            return {rgb8(52, 199, 89), rgb8(48, 209, 88)};
        case Color::Name::mint:
            return {rgb8(0, 199, 190), rgb8(99, 230, 226)};
        case Color::Name::orange:
            return {rgb8(255, 149, 0), rgb8(255, 159, 10)};
        case Color::Name::red:
            return {rgb8(255, 59, 48), rgb8(255, 69, 58)};
        case Color::Name::pink:
            return {rgb8(255, 45, 85), rgb8(255, 55, 95)};
        case Color::Name::clear:
            return {RGBA{0, 0, 0, 0}, RGBA{0, 0, 0, 0}};
    }
    foundation::unreachable("colour name");
}

}  // namespace

Color Color::named(Name name) {
    return Color(name, RGBA{}, 1.0);
}

Color Color::sRGB(double red, double green, double blue, double opacity) {
    return Color(std::nullopt, RGBA{red, green, blue, 1.0}, opacity);
}

Color Color::opacity(double factor) const {
    Color copy = *this;
    copy.opacity_ = opacity_ * factor;
    return copy;
}

RGBA Color::resolve(ColorScheme scheme) const {
    RGBA base = components_;
    if (name_) {
        const NamedValues values = valuesOf(*name_);
        base = scheme == ColorScheme::dark ? values.dark : values.light;
    }
    base.alpha = std::clamp(base.alpha * opacity_, 0.0, 1.0);
    return base;
}

}  // namespace ui
