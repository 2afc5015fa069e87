#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace foundation {

// Byte counts as the platform's formatter writes them: "Zero KB", "1 byte", "999 bytes", "1 KB",
// "1.2 MB", "4.2 GB", "128 GB" in English; "312,4 GB" under a German numeric locale, "312,4 Go" in
// French.
//
// 1. The unit comes from the raw count, before any rounding, and stays: bytes below one kilo, then
//    KB, MB, GB, TB, PB, EB (so 999,999 bytes is "1,000 KB", never "1 MB").
// 2. At most 0 fraction digits for bytes and KB, 1 for MB, 2 for GB and above; trailing zeros dropped.
// 3. Rounding is half to even on the exact decimal value (integer arithmetic, no doubles).
// 4. The decimal separator and the thousands separator are the numeric locale's; negative counts
//    carry a minus sign.
// 5. The unit names, "byte"/"bytes" and "Zero KB" are looked up in the main bundle's string table
//    (LocalizedString.h) in the current language, so a language may name the units its own way.
// file and decimal count 1000 bytes to the kilo; memory and binary count 1024 (still written "KB").
class ByteCountFormatter {
  public:
    enum class CountStyle { file = 0, memory = 1, decimal = 2, binary = 3 };

    // The separators of a numeric locale.
    struct NumberSymbols {
        std::string decimalSeparator;
        std::string groupingSeparator;  // empty: digits are not grouped

        // "1,000.5": the conventions the keys are written in, which the C and POSIX locales get too
        // (they define no thousands separator of their own).
        static NumberSymbols english();
        // The numeric conventions of the locale named as setlocale takes it ("de_DE.UTF-8"; "" for
        // the environment's LC_ALL, LC_NUMERIC or LANG), or absent when no such locale is installed.
        static std::optional<NumberSymbols> ofLocale(const std::string& name);
        // The user's: ofLocale(""), English when that is not installed. Read from the environment
        // once, at start-up, never from the process's own numeric locale: the host keeps that at C
        // so that numbers written for machines never take a decimal comma.
        static const NumberSymbols& user();

        friend bool operator==(const NumberSymbols&, const NumberSymbols&) = default;
    };

    // With the user's numeric conventions.
    static std::string stringFromByteCount(std::int64_t byteCount, CountStyle countStyle);
    static std::string stringFromByteCount(std::int64_t byteCount, CountStyle countStyle,
                                           const NumberSymbols& symbols);
};

}  // namespace foundation
