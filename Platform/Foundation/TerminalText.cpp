#include "Foundation/TerminalText.h"

#include <optional>

#include "Foundation/UTF8.h"

namespace foundation {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";     // U+2026

bool breaksTheLine(char32_t c) {
    return c == U'\t' || c == U'\n' || c == U'\r' || c == 0x2028 || c == 0x2029;
}

bool isControlOrBidiFormat(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string terminalSafeText(std::string_view text, std::size_t maximumBytes) {
    std::string safe;
    safe.reserve(text.size() < maximumBytes ? text.size() : maximumBytes);
    // The longest prefix of `safe` that still leaves room for the ellipsis.
    std::size_t cut = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::optional<UTF8Character> character = decodeUTF8(text, i);
        std::string_view piece;
        if (!character) {
            piece = kReplacement;
            i += 1;
        } else {
            if (breaksTheLine(character->codePoint)) {
                piece = " ";
            } else if (isControlOrBidiFormat(character->codePoint)) {
                piece = kReplacement;
            } else {
                piece = text.substr(i, character->length);
            }
            i += character->length;
        }
        if (safe.size() + piece.size() > maximumBytes) {
            safe.resize(cut);
            if (maximumBytes >= kEllipsis.size()) safe += kEllipsis;
            return safe;
        }
        safe += piece;
        if (safe.size() + kEllipsis.size() <= maximumBytes) cut = safe.size();
    }
    return safe;
}

}  // namespace foundation
