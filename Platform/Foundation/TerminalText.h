#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace foundation {

// Text from an untrusted source (another process's error message, its standard error) made safe to
// print as one line on a terminal: nothing in it can move the cursor, change colours, set the window
// title, reorder what follows it, or run on without end.
//
// - Valid UTF-8 is kept as it is, except:
// - tab, line feed, carriage return and the Unicode line and paragraph separators (U+2028, U+2029)
//   become a space, so that the message stays on one line;
// - every other C0 control (U+0000 ... U+001F), DEL (U+007F), the C1 controls (U+0080 ... U+009F,
//   which some terminals obey as escape sequences) and the bidirectional formatting characters
//   (U+061C, U+200E, U+200F, U+202A ... U+202E, U+2066 ... U+2069) become U+FFFD, the replacement
//   character;
// - each byte that starts no well-formed UTF-8 sequence becomes U+FFFD as well.
//
// The result is at most `maximumBytes` long. A text that does not fit is cut on a character boundary
// and ends in U+2026 (an ellipsis), which counts against the bound; when the bound is too small to
// hold even the ellipsis, the cut text goes without it.
std::string terminalSafeText(std::string_view text, std::size_t maximumBytes);

}  // namespace foundation
