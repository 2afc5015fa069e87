#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace ui::detail {

// `text` with every ill-formed UTF-8 sequence replaced by U+FFFD, so measuring and shaping
// never see invalid input.
std::string sanitizedUTF8(std::string_view text);

// The byte offset of the code point after the one at `offset` (well-formed input).
inline std::size_t nextCodePoint(std::string_view text, std::size_t offset) {
    if (offset >= text.size()) return text.size();
    ++offset;
    while (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) ++offset;
    return offset;
}

inline std::size_t codePointCount(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    }
    return count;
}

// The widest of the lines of `text` (split at '\n') as `lineWidth` measures them.
template <class LineWidth>
double widestLine(std::string_view text, const LineWidth& lineWidth) {
    double widest = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto newline = text.find('\n', start);
        const std::string_view line =
            text.substr(start, newline == std::string_view::npos ? text.npos : newline - start);
        widest = std::max(widest, lineWidth(line));
        if (newline == std::string_view::npos) break;
        start = newline + 1;
    }
    return widest;
}

inline bool isBreakingSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

inline std::string_view trimmedTrailingSpace(std::string_view text) {
    while (!text.empty() && isBreakingSpace(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace ui::detail
