#pragma once

#include <cstddef>
#include <string_view>

namespace foundation {

// The length of the well-formed UTF-8 sequence that starts at `offset` (inside `text`), or 0 when
// none does: shortest forms only, no surrogates, nothing above U+10FFFF.
std::size_t utf8SequenceLength(std::string_view text, std::size_t offset);

// True when text is well-formed UTF-8.
bool isValidUTF8(std::string_view text);

}  // namespace foundation
