#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <system_error>

#include "UI/Layout.h"

namespace ui {
namespace {

// Lengths with at most four decimals and no trailing zeros, so dumps diff cleanly. Written with
// to_chars, which ignores the numeric locale: a decimal comma would not be JSON.
void writeNumber(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    double rounded = std::round(value * 10000) / 10000;
    if (!std::isfinite(rounded)) rounded = value;  // too large to have decimals anyway
    if (rounded == 0) rounded = 0;                 // no "-0"
    std::array<char, 352> buffer{};                // the longest fixed form of a double with four decimals
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), rounded, std::chars_format::fixed, 4);
    if (error != std::errc{}) {
        out += "null";
        return;
    }
    std::string_view text(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
    if (text.find('.') != std::string_view::npos) {
        while (text.back() == '0') text.remove_suffix(1);
        if (text.back() == '.') text.remove_suffix(1);
    }
    out += text;
}

void writeString(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (byte < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

void writeNode(std::string& out, const LayoutNode& node, int depth,
               const std::optional<std::string>* widgetURL) {
    const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    const std::string inner = indent + "  ";
    out += "{\n" + inner + "\"type\": ";
    writeString(out, node.type);
    out += ",\n" + inner + "\"frame\": [";
    const double frame[4] = {node.frame.x, node.frame.y, node.frame.width, node.frame.height};
    for (int i = 0; i < 4; ++i) {
        if (i > 0) out += ", ";
        writeNumber(out, frame[i]);
    }
    out += "]";
    if (node.text) {
        out += ",\n" + inner + "\"text\": ";
        writeString(out, node.text->text);
        out += ",\n" + inner + "\"lines\": [";
        for (std::size_t i = 0; i < node.text->lines.size(); ++i) {
            if (i > 0) out += ", ";
            writeString(out, node.text->lines[i]);
        }
        out += "]";
        out += ",\n" + inner + "\"fontSize\": ";
        writeNumber(out, node.text->fontSize);
        out += ",\n" + inner + "\"lineCount\": " + std::to_string(node.text->lineCount);
        out += ",\n" + inner + "\"truncated\": " + (node.text->truncated ? "true" : "false");
    }
    if (node.url) {
        out += ",\n" + inner + "\"url\": ";
        writeString(out, *node.url);
    }
    if (widgetURL != nullptr) {
        out += ",\n" + inner + "\"widgetURL\": ";
        if (*widgetURL) {
            writeString(out, **widgetURL);
        } else {
            out += "null";
        }
    }
    if (!node.children.empty()) {
        out += ",\n" + inner + "\"children\": [";
        for (std::size_t i = 0; i < node.children.size(); ++i) {
            out += i == 0 ? "\n" + inner + "  " : ",\n" + inner + "  ";
            writeNode(out, node.children[i], depth + 2, nullptr);
        }
        out += "\n" + inner + "]";
    }
    out += "\n" + indent + "}";
}

}  // namespace

std::string LayoutResult::dumpJSON() const {
    std::string out;
    writeNode(out, root, 0, &widgetURL);
    out += '\n';
    return out;
}

}  // namespace ui
