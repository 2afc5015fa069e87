#pragma once

#include <optional>

#include "UI/ResolvedFont.h"

namespace ui {

// A font as views ask for it: a system font of a size, weight and design, or a text style of
// the platform. `resolve()` turns it into the concrete face layout measures and renderers draw.
//
// Text-style sizes follow the widget platforms (points): largeTitle 34, title 28, title2 22,
// title3 20, headline 17 (semibold), body 17, callout 16, subheadline 15, footnote 13,
// caption 12, caption2 11. Text with no font set uses body.
//
// Faces: the standard design is "Inter, DejaVu Sans", the rounded design
// "Quicksand, Inter, DejaVu Sans", monospaced "DejaVu Sans Mono", serif "DejaVu Serif"
// (fontconfig family lists: the first installed family wins, DejaVu Sans is the last resort).
class Font {
  public:
    enum class Weight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };
    enum class Design { standard, rounded, monospaced, serif };
    enum class TextStyle {
        largeTitle,
        title,
        title2,
        title3,
        headline,
        body,
        callout,
        subheadline,
        footnote,
        caption,
        caption2
    };

    static Font system(double size, Weight weight = Weight::regular, Design design = Design::standard);
    static Font system(TextStyle style, Design design = Design::standard);

    static Font largeTitle() { return system(TextStyle::largeTitle); }
    static Font title() { return system(TextStyle::title); }
    static Font title2() { return system(TextStyle::title2); }
    static Font title3() { return system(TextStyle::title3); }
    static Font headline() { return system(TextStyle::headline); }
    static Font body() { return system(TextStyle::body); }
    static Font callout() { return system(TextStyle::callout); }
    static Font subheadline() { return system(TextStyle::subheadline); }
    static Font footnote() { return system(TextStyle::footnote); }
    static Font caption() { return system(TextStyle::caption); }
    static Font caption2() { return system(TextStyle::caption2); }

    [[nodiscard]] Font weight(Weight weight) const;
    [[nodiscard]] Font bold() const { return weight(Weight::bold); }
    [[nodiscard]] Font monospacedDigit() const;

    [[nodiscard]] ResolvedFont resolve() const;

    static double pointSize(TextStyle style);
    static Weight defaultWeight(TextStyle style);
    static int cssWeight(Weight weight);
    static const char* familyList(Design design);

    friend bool operator==(const Font&, const Font&) = default;

  private:
    Font(double size, Weight weight, Design design, std::optional<TextStyle> style)
        : size_(size), weight_(weight), design_(design), style_(style) {}

    double size_ = 17;
    Weight weight_ = Weight::regular;
    Design design_ = Design::standard;
    std::optional<TextStyle> style_;
    bool monospacedDigit_ = false;
};

}  // namespace ui
