/*
 * Builds one JSON value by appending to a single string as calls arrive. Each value, whichever
 * method writes it, passes through beginValue, which checks it against the stack of open
 * containers and writes the separator due before it. In an object that separator comes from key()
 * instead, so a member's value follows its colon directly. The first error sets a flag that turns
 * later writes into no-ops, and finish() releases the text only if that flag is clear and the
 * top-level value is whole.
 */
#include "Foundation/JSONWriter.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

#include "Foundation/JSONText.h"
#include "Foundation/UTF8.h"

namespace foundation {
namespace {

constexpr std::array<char, 16> kHexDigits = {'0', '1', '2', '3', '4', '5', '6', '7',
                                             '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};

// Powers of ten up to 10^17, all exact as doubles.
constexpr std::array<double, 18> kPowersOfTen = {1e0, 1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,
                                                 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17};

// The longest fixed form of a double with 17 decimals: a sign, 309 digits, the point, the decimals.
constexpr std::size_t kFixedNumberCapacity = 1 + 309 + 1 + 17;

}  // namespace

// Call this before appending a value's text, and append nothing when it returns false. `container`
// tells whether the value is an object or array, which decides both completion at the top and the
// layout of a pretty array.
bool JSONWriter::beginValue(bool container) {
    if (failed_) return false;
    if (open_.empty()) {
        if (complete_) {
            failed_ = true;  // one value only
            return false;
        }
        // A container at the top is complete once it closes.
        complete_ = !container;
        return true;
    }
    Level& level = open_.back();
    if (level.object) {
        if (!afterKey_) {
            failed_ = true;  // a member's value needs its key first
            return false;
        }
        afterKey_ = false;
        return true;
    }
    // The first element fixes the array's layout for good, so this must run before separate(),
    // which reads `inlined` and raises `count`. [1, {}] stays on one line because 1 came first;
    // [[1], 2] breaks its outer array into lines while the inner [1] stays whole.
    if (style_ == Style::pretty && level.count == 0 && !level.inlined) level.inlined = !container;
    separate(level);
    return true;
}

void JSONWriter::open(bool object, char bracket) {
    if (!beginValue(true)) return;
    // Inside a container on one line, everything stays on that line.
    const bool inlined = !open_.empty() && open_.back().inlined;
    // The parent's flag has to be read before this push, after which back() is the new level.
    open_.push_back(Level{object, inlined});
    output_ += bracket;
}

void JSONWriter::close(bool object, char bracket) {
    if (failed_) return;
    if (open_.empty() || open_.back().object != object || afterKey_) {
        failed_ = true;  // nothing of this kind open, or a key without its value
        return;
    }
    // A copy, since pop_back destroys the element and its count and layout are still needed.
    const Level level = open_.back();
    open_.pop_back();
    // After the pop, size() is the parent's depth, so the bracket lines up with the line that
    // opened the container: closing a second-level object indents by two spaces. With a count of
    // zero the brackets stay together.
    if (style_ == Style::pretty && !level.inlined && level.count > 0) newLine(open_.size());
    output_ += bracket;
    if (open_.empty()) complete_ = true;
}

// Expects `level` to be the innermost open one, because the indentation comes from the full stack
// size: members of the top object get two spaces. `count` rises once per member or element, here
// and nowhere else.
void JSONWriter::separate(Level& level) {
    if (level.count > 0) output_ += ',';
    if (style_ == Style::pretty) {
        if (level.inlined) {
            if (level.count > 0) output_ += ' ';
        } else {
            newLine(open_.size());
        }
    }
    ++level.count;
}

void JSONWriter::newLine(std::size_t depth) {
    output_ += '\n';
    output_.append(2 * depth, ' ');
}

void JSONWriter::beginObject() {
    open(true, '{');
}

void JSONWriter::endObject() {
    close(true, '}');
}

void JSONWriter::beginArray() {
    open(false, '[');
}

void JSONWriter::endArray() {
    close(false, ']');
}

void JSONWriter::key(std::string_view name) {
    if (failed_) return;
    // A pending key also fails here, so two keys in a row are refused. Names are not compared with
    // earlier ones; keeping them unique is up to the caller.
    if (open_.empty() || !open_.back().object || afterKey_ || !isValidUTF8(name)) {
        failed_ = true;
        return;
    }
    Level& level = open_.back();
    separate(level);
    writeEscaped(name);
    output_ += style_ == Style::pretty ? ": " : ":";
    afterKey_ = true;
}

void JSONWriter::string(std::string_view text) {
    if (failed_) return;
    if (!isValidUTF8(text)) {
        failed_ = true;
        return;
    }
    if (beginValue(false)) writeEscaped(text);
}

void JSONWriter::boolean(bool value) {
    if (beginValue(false)) output_ += value ? "true" : "false";
}

void JSONWriter::null() {
    if (beginValue(false)) output_ += "null";
}

void JSONWriter::writeSigned(std::int64_t value) {
    if (!beginValue(false)) return;
    // The longest 64-bit value, signed or unsigned, takes 20 characters, so the conversion always
    // fits. to_chars writes no terminating NUL; the end pointer bounds the text.
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    output_.append(buffer.data(), result.ptr);
}

void JSONWriter::writeUnsigned(std::uint64_t value) {
    if (!beginValue(false)) return;
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    output_.append(buffer.data(), result.ptr);
}

void JSONWriter::number(double value) {
    if (failed_) return;
    if (!std::isfinite(value)) {
        failed_ = true;
        return;
    }
    if (!beginValue(false)) return;
    // The shortest form of a double needs at most 24 characters, as in -2.2250738585072014e-308.
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    output_.append(buffer.data(), result.ptr);
}

void JSONWriter::number(double value, int maximumFractionDigits) {
    if (failed_) return;
    if (!std::isfinite(value)) {
        failed_ = true;
        return;
    }
    // The clamp keeps the table index in range and the decimals within what the buffer was sized
    // for.
    const int digits = std::clamp(maximumFractionDigits, 0, static_cast<int>(kPowersOfTen.size()) - 1);
    const double scale = kPowersOfTen[static_cast<std::size_t>(digits)];
    // With 3 digits, 41.1254 becomes 41125.4, then 41125, then 41.125. Halves round away from
    // zero. The product can overflow, as 1e300 does with 17 digits, and the infinity survives the
    // division for the next line to catch.
    double rounded = std::round(value * scale) / scale;
    if (!std::isfinite(rounded)) rounded = value;  // too large to have decimals anyway
    // Negative zero compares equal to 0, so -0.001 at 2 digits, which rounds to -0, is replaced by
    // plain zero.
    if (rounded == 0) rounded = 0;                 // no "-0"
    std::array<char, kFixedNumberCapacity> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), rounded,
                                            std::chars_format::fixed, digits);
    if (error != std::errc{}) {
        failed_ = true;  // cannot happen: the buffer holds the longest form
        return;
    }
    std::string_view text(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
    // Only zeros after a point may go: 16 at 3 digits shrinks from 16.000 to 16, while 100 at 0
    // digits has no point and must keep its zeros. The point itself stops the loop.
    if (text.find('.') != std::string_view::npos) {
        while (text.back() == '0') text.remove_suffix(1);
        if (text.back() == '.') text.remove_suffix(1);
    }
    if (beginValue(false)) output_ += text;
}

void JSONWriter::rawValue(std::string_view json) {
    if (failed_) return;
    if (json_text::firstFault(json)) {
        failed_ = true;
        return;
    }
    // The check above guarantees a value, so `start` is a valid index and the search for the last
    // character succeeds. For " {} " the bounds are 1 and 3, leaving {}.
    const std::size_t start = json_text::skipSpace(json, 0);
    const std::size_t end = json.find_last_not_of(" \t\n\r") + 1;
    // The first character tells a container from a scalar, so a raw object as first element lays
    // out a pretty array just as one written through beginObject() would.
    if (!beginValue(json[start] == '{' || json[start] == '[')) return;
    // A container given whole is complete at once, even at the top.
    if (open_.empty()) complete_ = true;
    output_ += json.substr(start, end - start);
}

// Callers check the UTF-8 first, since bytes from 0x20 up pass through unchanged apart from the
// quote and backslash. Going byte by byte is sound because the bytes of a multi-byte character are
// all 0x80 or above and match no case.
void JSONWriter::writeEscaped(std::string_view text) {
    output_ += '"';
    for (const char c : text) {
        // Where char is signed, a byte such as 0xC3 is negative and would pass the `< 0x20` test
        // as a control character.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                output_ += "\\\"";
                break;
            case '\\':
                output_ += "\\\\";
                break;
            case '\b':
                output_ += "\\b";
                break;
            case '\f':
                output_ += "\\f";
                break;
            case '\n':
                output_ += "\\n";
                break;
            case '\r':
                output_ += "\\r";
                break;
            case '\t':
                output_ += "\\t";
                break;
            default:
                if (byte < 0x20) {
                    output_ += "\\u00";
                    output_ += kHexDigits[byte >> 4U];
                    output_ += kHexDigits[byte & 0xFU];
                } else {
                    output_ += c;
                }
        }
    }
    output_ += '"';
}

// Absent too when nothing was written or a container is still open, as complete_ is set only by a
// whole top-level value.
std::optional<std::string> JSONWriter::finish() && {
    if (failed_ || !complete_) return std::nullopt;
    return std::move(output_);
}

}  // namespace foundation
