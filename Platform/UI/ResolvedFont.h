#pragma once

#include <string>

namespace ui {

// A concrete face request after styles, weights, designs and shrinking have been applied.
// Layout measures with it and renderers draw with it, so both see the same glyphs.
struct ResolvedFont {
    std::string family;          // fontconfig family list, e.g. "Inter, DejaVu Sans"
    int weight = 400;            // CSS/OpenType weight, 100...900
    double size = 13;            // in points (one point is one widget unit)
    bool tabularDigits = false;  // OpenType "tnum"

    friend bool operator==(const ResolvedFont&, const ResolvedFont&) = default;
};

}  // namespace ui
