/*
 * Builds a copy of an SVG string with title and description elements spliced in after the root's
 * opening tag. A small quote-aware scan finds the byte offset just past that tag, and the input is
 * cut there. Both texts go through the escaping function first, so markup characters in them
 * cannot open or close elements. No state is kept between calls.
 */
#include "UI/Rendering/Cairo/SVGDocumentText.h"

#include <optional>

#include "Foundation/UTF8.h"

namespace ui::drawing {
namespace {

bool allowedInXML(char32_t c) {
    return c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x20 && c != 0xFFFE && c != 0xFFFF);
}

// Where the root element's start tag ends, just past its '>'. Cairo quotes every attribute value
// and writes none with a '>' in it, but a quoted '>' is stepped over all the same.
std::optional<std::size_t> afterRootStartTag(std::string_view svg) {
    std::size_t at = svg.find("<svg");
    if (at == std::string_view::npos) return std::nullopt;
    // Holds the quote character that opened the current value, or 0 outside one. Only the same
    // character closes it, so the apostrophe in "it's>" leaves the scan inside the value.
    char quote = 0;
    for (at += 4; at < svg.size(); ++at) {
        const char c = svg[at];
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return at + 1;
        }
    }
    return std::nullopt;
}

}  // namespace

std::string xmlEscaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t offset = 0;
    while (offset < text.size()) {
        const std::optional<foundation::UTF8Character> character = foundation::decodeUTF8(text, offset);
        if (!character) {
            foundation::appendUTF8(out, U'\uFFFD');
            // Moves on a single byte, so decoding is retried at the next one and the loop still
            // advances.
            ++offset;
            continue;
        }
        switch (character->codePoint) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                if (allowedInXML(character->codePoint)) {
                    out.append(text.substr(offset, character->length));
                } else {
                    foundation::appendUTF8(out, U'\uFFFD');
                }
        }
        offset += character->length;
    }
    return out;
}

std::string withDocumentText(std::string_view svg, const DocumentText& text) {
    const std::optional<std::size_t> at = afterRootStartTag(svg);
    if (!at || (!text.title && !text.description)) return std::string(svg);
    std::string inserted = "\n";
    if (text.title) inserted += "<title>" + xmlEscaped(*text.title) + "</title>\n";
    if (text.description) inserted += "<desc>" + xmlEscaped(*text.description) + "</desc>\n";
    // Cairo ends its start tag with a line break: the insertion keeps to lines of their own.
    std::string document(svg.substr(0, *at));
    // The inserted text begins and ends with a line break, so the document's own break is skipped:
    // "<svg>\n<g/>" becomes "<svg>\n<title>T</title>\n<g/>", without a blank line.
    if (*at < svg.size() && svg[*at] == '\n') {
        document += inserted;
        document.append(svg.substr(*at + 1));
    } else {
        // Without a break after the tag, the trailing one is dropped, and the following content
        // directly continues the last inserted line.
        inserted.pop_back();
        document += inserted;
        document.append(svg.substr(*at));
    }
    return document;
}

}  // namespace ui::drawing
