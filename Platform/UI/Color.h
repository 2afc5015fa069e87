#pragma once

#include <cstdint>
#include <optional>

namespace ui {

enum class ColorScheme { light, dark };

// A colour resolved for drawing: sRGB components 0...1 with straight (not premultiplied) alpha.
struct RGBA {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 0;

    friend bool operator==(const RGBA&, const RGBA&) = default;
};

// A colour as views name it: one of the platform's adaptive named colours, or fixed sRGB components.
// Named colours keep their light and dark values and are resolved by the scheme in force where drawn.
class Color {
  public:
    enum class Name : std::uint8_t { white, cyan, green, mint, orange, red, pink, clear };

    static Color named(Name name);
    static Color sRGB(double red, double green, double blue, double opacity = 1.0);

    static Color white() { return named(Name::white); }
    static Color cyan() { return named(Name::cyan); }
    static Color green() { return named(Name::green); }
    static Color mint() { return named(Name::mint); }
    static Color orange() { return named(Name::orange); }
    static Color red() { return named(Name::red); }
    static Color pink() { return named(Name::pink); }
    static Color clear() { return named(Name::clear); }

    // Multiplies the alpha, so opacity(0.5).opacity(0.5) is a quarter.
    [[nodiscard]] Color opacity(double factor) const;

    [[nodiscard]] RGBA resolve(ColorScheme scheme) const;

    friend bool operator==(const Color&, const Color&) = default;

  private:
    Color(std::optional<Name> name, RGBA components, double opacity)
        : name_(name), components_(components), opacity_(opacity) {}

    std::optional<Name> name_;
    RGBA components_;  // used when name_ is absent
    double opacity_ = 1.0;
};

}  // namespace ui
