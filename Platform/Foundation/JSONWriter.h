#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace foundation {

// Writes one JSON value as text, as it goes: containers are opened and closed, members and elements
// written in order, and the writer supplies the separators and, when pretty, the line breaks and
// indentation. Every JSON the program prints is written with it.
//
// Strings are escaped as RFC 8259 requires and no further: the quote, the backslash and the control
// characters (\b \f \n \r \t by name, the others as \u00XX with lower-case hex); everything else,
// non-ASCII text and '/' included, as is. Numbers never depend on the locale.
//
// Failures are remembered rather than thrown: a string or key that is not valid UTF-8, a number that
// is not finite (JSON has no infinity or NaN), a raw value that is not one JSON value, and misuse (a
// value in an object without its key, a key outside an object, a close that does not match, a second
// value at the top) fail the writer; every later write is ignored and finish() gives absent. So a
// writer never hands out text that is not JSON.
class JSONWriter {
  public:
    enum class Style : std::uint8_t {
        // No white space at all: {"a":1,"b":[true,null]}.
        compact,
        // Two spaces of indentation per level and ": " after a key. An object has each member on a
        // line of its own; so has an array whose first element is an object or an array. Any other
        // array stands on one line with ", " between its elements ([0, 0, 170, 170]), and so does
        // everything nested inside it. Empty containers are {} and [].
        pretty,
    };

    explicit JSONWriter(Style style = Style::compact) : style_(style) {}

    // Room for this many characters of output up front, so that a writer of a known size of text
    // does not grow its buffer step by step.
    void reserve(std::size_t capacity) { output_.reserve(capacity); }

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // The key of the next member of the open object; its value is the next thing written.
    void key(std::string_view name);

    void string(std::string_view text);
    void boolean(bool value);
    void null();
    template <std::integral T>
    requires(!std::same_as<T, bool>) void integer(T value) {
        if constexpr (std::is_signed_v<T>) {
            writeSigned(static_cast<std::int64_t>(value));
        } else {
            writeUnsigned(static_cast<std::uint64_t>(value));
        }
    }
    // The shortest text that reads back as the same double (std::to_chars): 0.1, 1e+100, -0.
    void number(double value);
    // Rounded to at most `maximumFractionDigits` decimals (0 ... 17; others are held to those bounds),
    // written without an exponent and without trailing zeros, and never as "-0": 41.125, 16, 0.3333.
    // Lengths meant to be read and diffed by people.
    void number(double value, int maximumFractionDigits);
    // A value already written as JSON (by JSONEncoder, say), inserted as it stands. It must be one
    // JSON value with nothing but white space around it, or the writer fails; a pretty writer does not
    // re-indent it.
    void rawValue(std::string_view json);

    [[nodiscard]] bool failed() const { return failed_; }
    // Fails the writer, for a value the caller found it cannot write.
    void fail() { failed_ = true; }

    // The text written, when it is one whole value and nothing failed; otherwise absent. The writer is
    // used up.
    [[nodiscard]] std::optional<std::string> finish() &&;

  private:
    struct Level {
        bool object;
        bool inlined;  // on one line (pretty style only)
        std::size_t count = 0;
    };

    // Checks that a value may stand here and writes what goes before it; false when the writer fails.
    bool beginValue(bool container);
    void open(bool object, char bracket);
    void close(bool object, char bracket);
    // The comma, line break and indentation before the next member or element of the level.
    void separate(Level& level);
    void newLine(std::size_t depth);
    void writeSigned(std::int64_t value);
    void writeUnsigned(std::uint64_t value);
    void writeEscaped(std::string_view text);

    Style style_;
    bool failed_ = false;
    bool afterKey_ = false;  // a key was written; its value comes next
    bool complete_ = false;  // the top-level value is written
    std::vector<Level> open_;
    std::string output_;
};

}  // namespace foundation
