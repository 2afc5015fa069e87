#pragma once

#include <string_view>

namespace foundation {

// True when text is well-formed UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
bool isValidUTF8(std::string_view text);

}  // namespace foundation
