#include "Foundation/ByteCountFormatter.h"

#include <array>
#include <climits>
#include <string_view>

#include <langinfo.h>
#include <locale.h>  // newlocale and freelocale (POSIX)

#include "Foundation/LocalizedString.h"

namespace foundation {
namespace {

__extension__ using UInt128 = unsigned __int128;

struct Unit {
    std::string_view name;  // a key of the string table
    unsigned fractionDigits;
};

// KB, MB, GB, ... in order; the index is the power of the kilo.
constexpr std::array<Unit, 6> kUnits = {{
    // TRANSLATORS: kilobytes (1000 bytes), after a number: "312 KB".
    {localizable("KB"), 0},
    // TRANSLATORS: megabytes (1000 kilobytes), after a number: "4.2 MB".
    {localizable("MB"), 1},
    // TRANSLATORS: gigabytes (1000 megabytes), after a number: "312.4 GB".
    {localizable("GB"), 2},
    // TRANSLATORS: terabytes (1000 gigabytes), after a number: "1.5 TB".
    {localizable("TB"), 2},
    // TRANSLATORS: petabytes (1000 terabytes), after a number: "1.5 PB".
    {localizable("PB"), 2},
    // TRANSLATORS: exabytes (1000 petabytes), after a number: "1.5 EB".
    {localizable("EB"), 2},
}};

std::string grouped(std::uint64_t value, std::string_view separator) {
    std::string digits = std::to_string(value);
    if (separator.empty()) return digits;
    std::string result;
    result.reserve(digits.size() + separator.size() * (digits.size() / 3));
    // A separator goes before every digit that has a multiple of three digits after it; counting from
    // the end keeps the arithmetic unsigned without wrapping.
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (digits.size() - i) % 3 == 0) result += separator;
        result += digits[i];
    }
    return result;
}

// Read while the process starts, before the extension confines itself, so the answer never depends
// on which locale files the confined process may still open.
[[maybe_unused]] const ByteCountFormatter::NumberSymbols& kUserSymbols =
    ByteCountFormatter::NumberSymbols::user();

}  // namespace

ByteCountFormatter::NumberSymbols ByteCountFormatter::NumberSymbols::english() {
    return NumberSymbols{".", ","};
}

std::optional<ByteCountFormatter::NumberSymbols> ByteCountFormatter::NumberSymbols::ofLocale(
    const std::string& name) {
    if (name.find('\0') != std::string::npos) return std::nullopt;
    locale_t locale = ::newlocale(LC_NUMERIC_MASK, name.c_str(), locale_t{});
    if (locale == locale_t{}) return std::nullopt;
    const std::string_view resolved = ::nl_langinfo_l(_NL_LOCALE_NAME(LC_NUMERIC), locale);
    NumberSymbols symbols = english();
    if (resolved != "C" && resolved != "POSIX" && !resolved.starts_with("C.")) {
        const std::string_view radix = ::nl_langinfo_l(RADIXCHAR, locale);
        const char* grouping = ::nl_langinfo_l(GROUPING, locale);
        // No first group (an empty rule, or CHAR_MAX) means the locale groups no digits.
        const bool groups = grouping[0] > 0 && grouping[0] != CHAR_MAX;
        if (!radix.empty()) symbols.decimalSeparator = radix;
        symbols.groupingSeparator = groups ? ::nl_langinfo_l(THOUSEP, locale) : "";
    }
    ::freelocale(locale);
    return symbols;
}

const ByteCountFormatter::NumberSymbols& ByteCountFormatter::NumberSymbols::user() {
    static const NumberSymbols symbols = ofLocale("").value_or(english());
    return symbols;
}

std::string ByteCountFormatter::stringFromByteCount(std::int64_t byteCount, CountStyle countStyle) {
    return stringFromByteCount(byteCount, countStyle, NumberSymbols::user());
}

std::string ByteCountFormatter::stringFromByteCount(std::int64_t byteCount, CountStyle countStyle,
                                                    const NumberSymbols& symbols) {
    // TRANSLATORS: a byte count of nothing at all, shown as a whole: "Zero KB free".
    if (byteCount == 0) return localizedString("Zero KB");
    const bool negative = byteCount < 0;
    // Magnitude in unsigned arithmetic, so INT64_MIN does not overflow.
    const std::uint64_t magnitude = negative ? std::uint64_t{0} - static_cast<std::uint64_t>(byteCount)
                                             : static_cast<std::uint64_t>(byteCount);
    const std::string sign = negative ? "-" : "";

    const std::uint64_t kilo =
        countStyle == CountStyle::memory || countStyle == CountStyle::binary ? 1024 : 1000;
    if (magnitude < kilo) {
        // TRANSLATORS: after a number below one kilobyte: "1 byte", "999 bytes".
        const std::string bytes = localizedPlural("byte", "bytes", magnitude);
        return sign + grouped(magnitude, symbols.groupingSeparator) + ' ' + bytes;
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
    std::string text = sign + grouped(whole, symbols.groupingSeparator);
    if (digits > 0) {
        std::string fractionText = std::to_string(fraction);
        text += symbols.decimalSeparator;
        text.append(digits - fractionText.size(), '0');
        text += fractionText;
    }
    text += ' ';
    text += localizedString(unit.name);
    return text;
}

}  // namespace foundation
