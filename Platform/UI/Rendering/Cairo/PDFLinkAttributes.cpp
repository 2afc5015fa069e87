#include "UI/Rendering/Cairo/PDFLinkAttributes.h"

#include <array>
#include <charconv>
#include <system_error>

namespace ui::cairo {
namespace {

// A number for cairo's attribute syntax, read the same in every numeric locale. Cairo reads a
// number with a '.' by the locale's decimal separator (and refuses the tag under a decimal
// comma), but one without it with sscanf, which takes an exponent in any locale: so three
// decimals are written as digits times 1e-3 ("300.250" as "300250e-3", the same double).
std::string attributeNumber(double v) {
    std::array<char, 64> buffer{};
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), v, std::chars_format::fixed, 3);
    if (error != std::errc{}) return "0";
    std::string digits(buffer.data(), end);
    std::erase(digits, '.');
    return digits + "e-3";
}

// Single-quoted string for cairo's attribute syntax: backslash escapes the next character.
std::string attributeString(std::string_view s) {
    std::string quoted = "'";
    for (const char c : s) {
        if (c == '\'' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '\'';
    return quoted;
}

// A URI as PDF link annotations can carry it: Cairo copies it into a PDF string unescaped, so
// the bytes that would end or escape that string, and any that are not printable ASCII (which
// a URI may not hold anyway), are percent-encoded.
std::string pdfURI(std::string_view uri) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : uri) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F || c == '(' || c == ')' || c == '\\') {
            encoded += '%';
            encoded += hex[byte >> 4];
            encoded += hex[byte & 0xF];
        } else {
            encoded += c;
        }
    }
    return encoded;
}

}  // namespace

std::string pdfLinkAttributes(const Rect& rect, std::string_view uri) {
    return "rect=[" + attributeNumber(rect.x) + " " + attributeNumber(rect.y) + " " +
           attributeNumber(rect.width) + " " + attributeNumber(rect.height) +
           "] uri=" + attributeString(pdfURI(uri));
}

}  // namespace ui::cairo
