/*
 * Works on JSON as plain text, apart from any parsed tree. One part walks a whole document and
 * answers with the first place where it stops being JSON; the rest steps over single tokens or
 * reads a number token as an exact integer. The walk keeps one byte position, which each token
 * check moves past what it accepted, and a stack of open brackets in place of recursion. Its
 * number check shares the splitting and integer reading used on single tokens. The skipping
 * functions check no syntax, so they give sensible results only on text already known to be valid.
 */
#include "Foundation/JSONText.h"

#include <charconv>
#include <limits>
#include <string>
#include <system_error>

#include "Foundation/IntegerLimits.h"
#include "Foundation/UTF8.h"

namespace foundation::json_text {
namespace {

constexpr std::string_view kValue = "a value";
constexpr std::string_view kNumberForm = "a number in JSON form";
constexpr std::string_view kNumberRange = "a number within the range of a double or a 64-bit integer";
constexpr std::string_view kEscape = "a valid escape";
constexpr std::string_view kUTF8 = "valid UTF-8";

// __extension__ keeps pedantic builds quiet about a type that ISO C++ does not have.
__extension__ using UInt128 = unsigned __int128;

// Just the four characters JSON allows; std::isspace would also take vertical tab and form feed.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::optional<unsigned> hexValue(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
    return std::nullopt;
}

// The parts of a number token; the token is in JSON form.
struct NumberParts {
    bool negative = false;
    // The views point into the token's text, which must outlive them. A part the token lacks is
    // empty.
    std::string_view whole;     // digits before the point
    std::string_view fraction;  // digits after it
    std::string_view exponent;  // digits of the exponent, without its sign
    bool exponentNegative = false;
};

// "-12.50e+3" gives negative, whole "12", fraction "50" and exponent "3". The form is not checked
// here: without leading digits, whole is simply left empty.
NumberParts split(std::string_view token) {
    NumberParts parts;
    std::size_t i = 0;
    // Also moves i past the digits, so that the next test looks at the character that ended them.
    const auto digitsFrom = [&](std::size_t start) {
        std::size_t end = start;
        while (end < token.size() && isDigit(token[end])) ++end;
        i = end;
        return token.substr(start, end - start);
    };
    if (i < token.size() && token[i] == '-') {
        parts.negative = true;
        ++i;
    }
    parts.whole = digitsFrom(i);
    if (i < token.size() && token[i] == '.') parts.fraction = digitsFrom(i + 1);
    if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
        ++i;
        if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
            parts.exponentNegative = token[i] == '-';
            ++i;
        }
        parts.exponent = digitsFrom(i);
    }
    return parts;
}

// The exponent's value, held at a bound far beyond what the digits of any text could make up for,
// so that no arithmetic on it overflows.
std::int64_t exponentValue(const NumberParts& parts) {
    constexpr std::int64_t kBound = 1'000'000'000'000;
    std::int64_t value = 0;
    for (const char c : parts.exponent) {
        value = value * 10 + (c - '0');
        // Tested after each digit, so value is at most kBound before the next multiplication and
        // the result stays near 10^13, well within 64 bits.
        if (value > kBound) {
            value = kBound;
            break;
        }
    }
    return parts.exponentNegative ? -value : value;
}

// Walks one JSON text, stopping at its first fault.
class Validator {
  public:
    explicit Validator(std::string_view text) : text_(text) {}

    // Each turn either needs a value to start (expectValue) or has just finished one. For "[1,2]":
    // '[' is pushed, 1 clears expectValue, ',' sets it again, 2 clears it, ']' pops, and the end
    // of the text with nothing open means success.
    std::optional<Fault> run() {
        constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
        if (text_.starts_with(kByteOrderMark)) return Fault{0, "a value, not a byte-order mark"};
        std::string open;  // the brackets of the containers around the current position
        bool expectValue = true;
        while (true) {
            position_ = skipSpace(text_, position_);
            if (expectValue) {
                if (position_ == text_.size()) {
                    // At the end with nothing open, the document is only white space.
                    return Fault{position_, open.empty() ? "a JSON value (the document is empty)" : kValue};
                }
                const char c = text_[position_];
                if (c == '{' || c == '[') {
                    // Tested before the push, so kMaximumDepth containers may be open at once and
                    // the next opening bracket is the fault, even if it would close straight away.
                    if (open.size() == kMaximumDepth) return Fault{position_, "nesting at most 1024 deep"};
                    open += c;
                    position_ = skipSpace(text_, position_ + 1);
                    const char close = c == '{' ? '}' : ']';
                    // Empty containers must be dealt with here, because a closing bracket is
                    // refused wherever a value is expected. That is also what refuses "[1,]".
                    if (position_ < text_.size() && text_[position_] == close) {
                        open.pop_back();
                        ++position_;
                        expectValue = false;
                        continue;
                    }
                    if (c == '{') {
                        // Takes the key and the colon; expectValue is still true for the member's
                        // value.
                        if (const auto fault = member("a key in double quotes or '}'")) return fault;
                    }
                    continue;  // a value follows
                }
                if (const auto fault = scalar()) return fault;
                expectValue = false;
                continue;
            }
            if (open.empty()) {
                if (position_ == text_.size()) return std::nullopt;
                return Fault{position_, "the end of the document"};
            }
            const bool inObject = open.back() == '{';
            const char close = inObject ? '}' : ']';
            // The NUL stands for the end of the text. It matches neither a bracket nor a comma, so
            // a truncated document faults at its full length.
            const char next = position_ < text_.size() ? text_[position_] : '\0';
            // The closed container is itself a finished value of the one around it, so expectValue
            // stays false.
            if (next == close) {
                open.pop_back();
                ++position_;
                continue;
            }
            if (next != ',') return Fault{position_, inObject ? "',' or '}'" : "',' or ']'"};
            ++position_;
            if (inObject) {
                position_ = skipSpace(text_, position_);
                // A '}' is not offered here: after a comma another member must come.
                if (const auto fault = member("a key in double quotes")) return fault;
            }
            expectValue = true;
        }
    }

  private:
    // A member's key and its colon, at the position; what follows is its value.
    std::optional<Fault> member(std::string_view expected) {
        if (position_ >= text_.size() || text_[position_] != '"') return Fault{position_, expected};
        if (const auto fault = string()) return fault;
        position_ = skipSpace(text_, position_);
        if (position_ >= text_.size() || text_[position_] != ':') return Fault{position_, "':'"};
        ++position_;
        return std::nullopt;
    }

    std::optional<Fault> scalar() {
        const char c = text_[position_];
        if (c == '"') return string();
        if (c == '-' || isDigit(c)) return number();
        // Only the beginning is compared. "truex" passes as true, and the caller then faults at
        // the 'x', byte 4.
        for (const std::string_view literal : {"true", "false", "null"}) {
            if (text_.substr(position_).starts_with(literal)) {
                position_ += literal.size();
                return std::nullopt;
            }
        }
        // The byte cannot start a value in either case; this only chooses which expectation is
        // reported.
        if (static_cast<unsigned char>(c) >= 0x80 && utf8SequenceLength(text_, position_) == 0) {
            return Fault{position_, kUTF8};
        }
        return Fault{position_, kValue};
    }

    std::optional<Fault> string() {
        std::size_t i = position_ + 1;
        while (true) {
            if (i >= text_.size()) return Fault{i, "a closing '\"'"};
            // Unsigned, since with a signed char the bytes from 0x80 up would be negative and pass
            // for control characters below.
            const auto c = static_cast<unsigned char>(text_[i]);
            if (c == '"') break;
            if (c < 0x20) return Fault{i, "an escape for the control character"};
            if (c == '\\') {
                // escape may already have moved i past a high surrogate when it fails, so the
                // fault uses the place kept here.
                const std::size_t start = i;
                if (!escape(i)) return Fault{start, kEscape};
                continue;
            }
            if (c >= 0x80) {
                const std::size_t length = utf8SequenceLength(text_, i);
                if (length == 0) return Fault{i, kUTF8};
                i += length;
                continue;
            }
            ++i;
        }
        position_ = i + 1;
        return std::nullopt;
    }

    // One escape at i (a backslash), advancing past it; false when it is not well formed.
    bool escape(std::size_t& i) const {
        if (i + 1 >= text_.size()) return false;
        const char kind = text_[i + 1];
        if (std::string_view("\"\\/bfnrt").find(kind) != std::string_view::npos) {
            i += 2;
            return true;
        }
        if (kind != 'u') return false;
        const auto unit = codeUnit(i);
        if (!unit || (*unit >= 0xDC00 && *unit <= 0xDFFF)) return false;  // a low surrogate alone
        i += 6;
        if (*unit < 0xD800 || *unit > 0xDBFF) return true;
        // A high surrogate: a low one must follow at once.
        if (i + 1 >= text_.size() || text_[i] != '\\' || text_[i + 1] != 'u') return false;
        const auto low = codeUnit(i);
        if (!low || *low < 0xDC00 || *low > 0xDFFF) return false;
        i += 6;
        return true;
    }

    // The four hex digits of the \u escape at i.
    [[nodiscard]] std::optional<unsigned> codeUnit(std::size_t i) const {
        // Both callers have found a backslash and a 'u' at i, so the subtraction cannot wrap.
        if (text_.size() - i < 6) return std::nullopt;
        unsigned value = 0;
        for (std::size_t k = i + 2; k < i + 6; ++k) {
            const auto digit = hexValue(text_[k]);
            if (!digit) return std::nullopt;
            value = value * 16 + *digit;
        }
        return value;
    }

    // Every fault is placed at the number's first character, not at the character that breaks the
    // form.
    std::optional<Fault> number() {
        const std::size_t start = position_;
        std::size_t i = position_;
        if (text_[i] == '-') ++i;
        if (i >= text_.size() || !isDigit(text_[i])) return Fault{start, kNumberForm};
        if (text_[i] == '0') {
            ++i;
            if (i < text_.size() && isDigit(text_[i])) return Fault{start, kNumberForm};  // a leading zero
        } else {
            while (i < text_.size() && isDigit(text_[i])) ++i;
        }
        // About the way it is written, not its value: 1.0 and 1e2 are not whole here and are
        // checked as doubles.
        bool whole = true;
        if (i < text_.size() && text_[i] == '.') {
            whole = false;
            ++i;
            if (i >= text_.size() || !isDigit(text_[i])) return Fault{start, kNumberForm};
            while (i < text_.size() && isDigit(text_[i])) ++i;
        }
        if (i < text_.size() && (text_[i] == 'e' || text_[i] == 'E')) {
            whole = false;
            ++i;
            if (i < text_.size() && (text_[i] == '+' || text_[i] == '-')) ++i;
            if (i >= text_.size() || !isDigit(text_[i])) return Fault{start, kNumberForm};
            while (i < text_.size() && isDigit(text_[i])) ++i;
        }
        position_ = i;
        if (!inRange(text_.substr(start, i - start), whole)) return Fault{start, kNumberRange};
        return std::nullopt;
    }

    // Integers as the parser holds them (signed or unsigned 64 bits); anything else as a double,
    // which may not overflow (it may underflow to zero).
    static bool inRange(std::string_view token, bool whole) {
        if (whole) {
            const IntegerText integer = readInteger(token);
            if (integer.kind != IntegerText::Kind::integer) return false;
            return !integer.negative || integer.magnitude <= kMagnitudeOfInt64Min;
        }
        double value = 0;
        const std::from_chars_result result =
            std::from_chars(token.data(), token.data() + token.size(), value);
        // from_chars gives this same code for overflow and underflow and leaves value alone, so
        // the digits must tell which it was.
        if (result.ec != std::errc::result_out_of_range) return true;
        // Out of range either way: too large, or so small that it is zero.
        const NumberParts parts = split(token);
        std::int64_t leadingZeros = 0;
        for (const std::string_view digits : {parts.whole, parts.fraction}) {
            for (const char c : digits) {
                if (c != '0') {
                    // The power of ten that fits the value written as 0.d…, d being its first
                    // nonzero digit. 1e400 gives 400 + 1 - 0 = 401, too large; 0.001e-400 gives
                    // -400 + 1 - 3 = -402, an underflow, which is accepted.
                    const auto magnitude =
                        exponentValue(parts) + static_cast<std::int64_t>(parts.whole.size()) - leadingZeros;
                    return magnitude <= 0;
                }
                ++leadingZeros;
            }
        }
        // Only zeros: the value is zero whatever the exponent, as in 0e999.
        return true;
    }

    std::string_view text_;
    // At a token's first byte when scalar, string or number is called, and just past the token
    // when they succeed.
    std::size_t position_ = 0;
};

}  // namespace

std::optional<Fault> firstFault(std::string_view text) {
    return Validator(text).run();
}

std::size_t skipSpace(std::string_view text, std::size_t offset) {
    while (offset < text.size() && isSpace(text[offset])) ++offset;
    return offset;
}

// Expects offset at the opening quote and answers the place after the closing one.
std::size_t skipString(std::string_view text, std::size_t offset) {
    std::size_t i = offset + 1;
    while (i < text.size()) {
        if (text[i] == '\\') {
            i += 2;
        } else if (text[i] == '"') {
            return i + 1;
        } else {
            ++i;
        }
    }
    // No closing quote. i may be one past the end after a final backslash, so the size is returned
    // instead.
    return text.size();
}

// Takes the whole run of characters that can occur in a number, in any order. In valid JSON what
// follows a number is never one of them, so the run ends exactly with the token.
std::size_t skipNumber(std::string_view text, std::size_t offset) {
    while (offset < text.size() &&
           std::string_view("+-.eE0123456789").find(text[offset]) != std::string_view::npos) {
        ++offset;
    }
    return offset;
}

// Works on decimal digits, so nothing is rounded. 1.5e1 becomes digits "15" with scale 1 - 1 = 0,
// hence 15; 92.5 becomes "925" with scale -1, and its last digit is not zero, so it is a fraction.
IntegerText readInteger(std::string_view token) {
    const NumberParts parts = split(token);
    if (parts.whole.empty()) return {IntegerText::Kind::fraction, false, 0};  // no number at all
    // The value is digits × 10^scale, digits being the whole and fraction digits run together.
    std::int64_t scale = exponentValue(parts) - static_cast<std::int64_t>(parts.fraction.size());
    std::string digits;
    digits.reserve(parts.whole.size() + parts.fraction.size());
    digits.append(parts.whole).append(parts.fraction);
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) return {IntegerText::Kind::integer, false, 0};  // zero, also -0.0
    // Starts at a nonzero digit, so the loop below stops before the view is empty, and leading
    // zeros do not count towards the 20 digits.
    std::string_view significant = std::string_view(digits).substr(first);
    // Trailing zeros make up for a negative scale; any other digit left below the point is a fraction.
    while (scale < 0 && significant.back() == '0') {
        // Dropping a zero and raising the scale leaves the value as it was: 92.0 goes from "920"
        // with scale -1 to "92" with scale 0.
        significant.remove_suffix(1);
        ++scale;
    }
    if (scale < 0) return {IntegerText::Kind::fraction, parts.negative, 0};
    // 2^64 - 1 has 20 digits: more cannot fit, and up to 20 fit in 128 bits whatever they are.
    if (static_cast<std::int64_t>(significant.size()) + scale > 20) {
        return {IntegerText::Kind::tooLarge, parts.negative, 0};
    }
    UInt128 value = 0;
    for (const char c : significant) value = value * 10 + static_cast<unsigned>(c - '0');
    // At most 19 turns, as there is at least one digit and the sum above is at most 20. Without
    // that test, an exponent held at its bound would loop 10^12 times.
    for (std::int64_t i = 0; i < scale; ++i) value *= 10;
    // Still needed for 20-digit values: 18446744073709551616 passes the digit count but is one too
    // large.
    if (value > std::numeric_limits<std::uint64_t>::max()) {
        return {IntegerText::Kind::tooLarge, parts.negative, 0};
    }
    // The magnitude comes without its sign, and a negative one may lie below the signed 64-bit
    // range; inRange tests for that itself.
    return {IntegerText::Kind::integer, parts.negative, static_cast<std::uint64_t>(value)};
}

}  // namespace foundation::json_text
