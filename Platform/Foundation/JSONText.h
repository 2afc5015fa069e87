#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// The decoder's reading of JSON source text, for what the parsed document no longer holds: where a
// value is, a number's exact digits, and where a text stops being JSON. Used only on slow paths (a
// failure to describe, an integer written with a fraction or an exponent), never per value read.
namespace foundation::json_text {

// The deepest nesting of arrays and objects the parser takes.
inline constexpr std::size_t kMaximumDepth = 1024;

// The first place where text stops being one JSON value with only white space around it, as the
// parser reads JSON: UTF-8 throughout, no byte-order mark, escapes and surrogate pairs well formed,
// numbers in JSON form and within reach (integers within signed or unsigned 64 bits, other numbers
// finite as a double), nesting at most kMaximumDepth deep. `expected` says what should have been
// there ("a value", "',' or '}'", "valid UTF-8", ...). Absent when the text is such a value.
struct Fault {
    std::size_t offset;
    std::string_view expected;
};
std::optional<Fault> firstFault(std::string_view text);

// Offsets just past the token that starts at `offset` in valid JSON text: a string with its quotes,
// a number, true, false or null. White space is 0x20, 0x09, 0x0A and 0x0D only.
std::size_t skipSpace(std::string_view text, std::size_t offset);
std::size_t skipString(std::string_view text, std::size_t offset);
std::size_t skipNumber(std::string_view text, std::size_t offset);

// The exact value of a JSON number token when it is an integer: 92.0, 1e2, 1.5e1 and -0.0 are;
// 92.5 and 1e-1 are not, nor is a token that holds no number. Worked out on the digits with integer
// arithmetic, never through a double.
struct IntegerText {
    enum class Kind : std::uint8_t {
        integer,   // magnitude holds the value
        fraction,  // not a whole number
        tooLarge,  // a whole number above 2^64 - 1 in magnitude
    };
    Kind kind;
    bool negative;  // false for zero, however written
    std::uint64_t magnitude;
};
IntegerText readInteger(std::string_view token);

}  // namespace foundation::json_text
