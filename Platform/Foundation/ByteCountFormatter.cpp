#include "Foundation/ByteCountFormatter.h"

#include <array>
#include <string_view>

namespace foundation {
namespace {

__extension__ using UInt128 = unsigned __int128;

struct Unit {
    std::string_view name;
    unsigned fractionDigits;
};

// KB, MB, GB, ... in order; the index is the power of the kilo.
constexpr std::array<Unit, 6> kUnits = {{{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2}}};

std::string grouped(std::uint64_t value) {
    std::string digits = std::to_string(value);
    std::string result;
    result.reserve(digits.size() + digits.size() / 3);
    // A comma goes before every digit that has a multiple of three digits after it; counting from the
    // end keeps the arithmetic unsigned without wrapping.
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (digits.size() - i) % 3 == 0) result += ',';
        result += digits[i];
    }
    return result;
}

}  // namespace

std::string ByteCountFormatter::stringFromByteCount(std::int64_t byteCount, CountStyle countStyle) {
    if (byteCount == 0) return "Zero KB";
    const bool negative = byteCount < 0;
    // Magnitude in unsigned arithmetic, so INT64_MIN does not overflow.
    const std::uint64_t magnitude = negative ? std::uint64_t{0} - static_cast<std::uint64_t>(byteCount)
                                             : static_cast<std::uint64_t>(byteCount);
    const std::string sign = negative ? "-" : "";

    const std::uint64_t kilo =
        countStyle == CountStyle::memory || countStyle == CountStyle::binary ? 1024 : 1000;
    if (magnitude < kilo) {
        return sign + grouped(magnitude) + (magnitude == 1 ? " byte" : " bytes");
    }

    // 1. The unit is fixed by the raw count; rounding may carry to "1,000 KB" but never changes it.
    std::size_t power = 0;
    UInt128 unitSize = kilo;
    while (power + 1 < kUnits.size() && magnitude / unitSize >= kilo) {
        unitSize *= kilo;
        ++power;
    }
    const Unit& unit = kUnits[power];

    // 2. Scale to the unit with its fraction digits and round half to even, exactly on integers.
    UInt128 scale = 1;
    for (unsigned i = 0; i < unit.fractionDigits; ++i) scale *= 10;
    const UInt128 numerator = static_cast<UInt128>(magnitude) * scale;
    UInt128 rounded = numerator / unitSize;
    const UInt128 remainder = numerator % unitSize;
    if (remainder * 2 > unitSize || (remainder * 2 == unitSize && rounded % 2 == 1)) ++rounded;

    // 3. Whole part grouped, fraction without trailing zeros.
    const auto whole = static_cast<std::uint64_t>(rounded / scale);
    auto fraction = static_cast<std::uint64_t>(rounded % scale);
    unsigned digits = unit.fractionDigits;
    while (digits > 0 && fraction % 10 == 0) {
        fraction /= 10;
        --digits;
    }
    std::string text = sign + grouped(whole);
    if (digits > 0) {
        std::string fractionText = std::to_string(fraction);
        text += '.';
        text.append(digits - fractionText.size(), '0');
        text += fractionText;
    }
    text += ' ';
    text += unit.name;
    return text;
}

}  // namespace foundation
