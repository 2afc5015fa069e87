#include "Foundation/UTF8.h"

#include <array>

namespace foundation {

std::size_t utf8SequenceLength(std::string_view text, std::size_t offset) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(offset);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;  // bounds of the second byte rule out overlong forms and surrogates
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() - offset < length) return 0;
    if (byte(offset + 1) < low || byte(offset + 1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k) {
        if ((byte(offset + k) & 0xC0) != 0x80) return 0;
    }
    return length;
}

bool isValidUTF8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t length = utf8SequenceLength(text, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::optional<UTF8Character> decodeUTF8(std::string_view text, std::size_t offset) {
    const std::size_t length = utf8SequenceLength(text, offset);
    if (length == 0) return std::nullopt;
    // The lead byte's payload: 7, 5, 4 or 3 bits; every continuation byte adds 6.
    constexpr std::array<unsigned char, 5> kLeadMask = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t codePoint = static_cast<unsigned char>(text[offset]) & kLeadMask[length];
    for (std::size_t k = 1; k < length; ++k) {
        codePoint = (codePoint << 6U) | (static_cast<unsigned char>(text[offset + k]) & 0x3FU);
    }
    return UTF8Character{codePoint, length};
}

void appendUTF8(std::string& text, char32_t codePoint) {
    if ((codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF) codePoint = 0xFFFD;
    const auto byte = [](char32_t bits) { return static_cast<char>(bits); };
    if (codePoint < 0x80) {
        text += byte(codePoint);
    } else if (codePoint < 0x800) {
        text += byte(0xC0 | (codePoint >> 6U));
        text += byte(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        text += byte(0xE0 | (codePoint >> 12U));
        text += byte(0x80 | ((codePoint >> 6U) & 0x3F));
        text += byte(0x80 | (codePoint & 0x3F));
    } else {
        text += byte(0xF0 | (codePoint >> 18U));
        text += byte(0x80 | ((codePoint >> 12U) & 0x3F));
        text += byte(0x80 | ((codePoint >> 6U) & 0x3F));
        text += byte(0x80 | (codePoint & 0x3F));
    }
}

}  // namespace foundation
