#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

// The one definition of well-formed UTF-8 (RFC 3629) for the whole program: shortest forms only, no
// surrogates (U+D800 ... U+DFFF), nothing above U+10FFFF.

// The length of the well-formed UTF-8 sequence that starts at `offset` (inside `text`), or 0 when
// none does.
std::size_t utf8SequenceLength(std::string_view text, std::size_t offset);

// True when text is well-formed UTF-8.
bool isValidUTF8(std::string_view text);

// The character whose well-formed sequence starts at `offset`, and that sequence's length; absent
// when none starts there.
struct UTF8Character {
    char32_t codePoint;
    std::size_t length;
};
std::optional<UTF8Character> decodeUTF8(std::string_view text, std::size_t offset);

// Appends the UTF-8 form of a code point; one that is no Unicode scalar value (a surrogate, above
// U+10FFFF) is written as U+FFFD, the replacement character.
void appendUTF8(std::string& text, char32_t codePoint);

}  // namespace foundation
