#include "UI/Font.h"

#include <algorithm>
#include <cmath>

#include "Foundation/Unreachable.h"

namespace ui {

Font Font::system(double size, Weight weight, Design design) {
    const double safeSize = std::isfinite(size) && size > 0 ? size : 0;
    return Font(safeSize, weight, design, std::nullopt);
}

Font Font::system(TextStyle style, Design design) {
    return Font(pointSize(style), defaultWeight(style), design, style);
}

Font Font::weight(Weight weight) const {
    Font copy = *this;
    copy.weight_ = weight;
    return copy;
}

Font Font::monospacedDigit() const {
    Font copy = *this;
    copy.monospacedDigit_ = true;
    return copy;
}

double Font::pointSize(TextStyle style) {
    switch (style) {
        case TextStyle::largeTitle:
            return 34;
        case TextStyle::title:
            return 28;
        case TextStyle::title2:
            return 22;
        case TextStyle::title3:
            return 20;
        case TextStyle::headline:
        case TextStyle::body:
            return 17;
        case TextStyle::callout:
            return 16;
        case TextStyle::subheadline:
            return 15;
        case TextStyle::footnote:
            return 13;
        case TextStyle::caption:
            return 12;
        case TextStyle::caption2:
            return 11;
    }
    foundation::unreachable("text style");
}

Font::Weight Font::defaultWeight(TextStyle style) {
    return style == TextStyle::headline ? Weight::semibold : Weight::regular;
}

int Font::cssWeight(Weight weight) {
    switch (weight) {
        case Weight::ultraLight:
            return 100;
        case Weight::thin:
            return 200;
        case Weight::light:
            return 300;
        case Weight::regular:
            return 400;
        case Weight::medium:
            return 500;
        case Weight::semibold:
            return 600;
        case Weight::bold:
            return 700;
        case Weight::heavy:
            return 800;
        case Weight::black:
            return 900;
    }
    foundation::unreachable("font weight");
}

const char* Font::familyList(Design design) {
    switch (design) {
        case Design::standard:
            return "Inter, DejaVu Sans";
        case Design::rounded:
            return "Quicksand, Inter, DejaVu Sans";
        case Design::monospaced:
            return "DejaVu Sans Mono";
        case Design::serif:
            return "DejaVu Serif";
    }
    foundation::unreachable("font design");
}

ResolvedFont Font::resolve() const {
    return ResolvedFont{familyList(design_), cssWeight(weight_), size_, monospacedDigit_};
}

}  // namespace ui
