#include "UI/Accessibility.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "Foundation/UTF8.h"
#include "Foundation/Unreachable.h"
#include "UI/Engine/AccessibilityCollector.h"

namespace ui {
namespace {

// Spaces a reader has nothing to say about: ASCII blanks and the Unicode spaces and joiners.
bool isBlank(char32_t c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200D) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x2060 || c == 0x3000 || c == 0xFEFF;
}

bool hasVisibleCharacter(std::string_view text) {
    std::size_t offset = 0;
    while (offset < text.size()) {
        const std::optional<foundation::UTF8Character> character = foundation::decodeUTF8(text, offset);
        if (!character) return true;  // shown as a replacement character
        if (!isBlank(character->codePoint)) return true;
        offset += character->length;
    }
    return false;
}

// At most two decimals, no trailing zeros, never a decimal comma.
std::string length(double value) {
    if (!std::isfinite(value)) return "nan";
    const double rounded = std::round(value * 100) / 100;
    std::array<char, 64> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                            rounded == 0 ? 0.0 : rounded, std::chars_format::fixed, 2);
    if (error != std::errc{}) return "nan";
    std::string text(buffer.data(), end);
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            static constexpr char kDigits[] = "0123456789abcdef";
            out += "\\u{";
            if (byte >= 0x10) out += kDigits[byte >> 4U];
            out += kDigits[byte & 0xFU];
            out += '}';
        } else {
            out += c;
        }
    }
    // C1 controls and bidirectional formatting are multibyte: the caller that prints to a
    // terminal makes the line safe for it.
    out += '"';
    return out;
}

void appendLines(const AccessibilityElement& element, int depth, std::vector<std::string>& lines) {
    std::string line(static_cast<std::size_t>(depth) * 2, ' ');
    line += accessibilityRoleName(element.role);
    if (element.label) line += " " + quoted(*element.label);
    if (element.url) line += " " + *element.url;
    line += " [" + length(element.frame.x) + " " + length(element.frame.y) + " " +
            length(element.frame.width) + " " + length(element.frame.height) + "]";
    lines.push_back(std::move(line));
    for (const AccessibilityElement& child : element.children) appendLines(child, depth + 1, lines);
}

void appendLabels(const AccessibilityElement& element, std::vector<std::string>& labels) {
    for (const AccessibilityElement& child : element.children) {
        if (child.label) labels.push_back(*child.label);
        appendLabels(child, labels);
    }
}

}  // namespace

std::string_view accessibilityRoleName(AccessibilityRole role) {
    switch (role) {
        case AccessibilityRole::staticText:
            return "staticText";
        case AccessibilityRole::button:
            return "button";
        case AccessibilityRole::container:
            return "container";
    }
    foundation::unreachable("accessibility role");
}

std::vector<std::string> accessibilityLines(const AccessibilityElement& root) {
    std::vector<std::string> lines;
    appendLines(root, 0, lines);
    return lines;
}

std::vector<std::string> accessibilityLabels(const AccessibilityElement& root) {
    std::vector<std::string> labels;
    appendLabels(root, labels);
    return labels;
}

DocumentText documentText(const AccessibilityElement& root) {
    const std::vector<std::string> labels = accessibilityLabels(root);
    DocumentText text;
    if (root.label && hasVisibleCharacter(*root.label)) {
        text.title = *root.label;
    } else if (!labels.empty()) {
        text.title = labels.front();
    }
    if (!labels.empty()) {
        std::string joined;
        for (const std::string& label : labels) {
            if (!joined.empty()) joined += '\n';
            joined += label;
        }
        text.description = std::move(joined);
    }
    return text;
}

namespace detail {

std::optional<Rect> AccessibilityCollector::visible(const Rect& frame) const {
    const double minX = std::max(frame.minX(), bounds_.minX());
    const double minY = std::max(frame.minY(), bounds_.minY());
    const double maxX = std::min(frame.maxX(), bounds_.maxX());
    const double maxY = std::min(frame.maxY(), bounds_.maxY());
    // NaN fails both comparisons: a frame that is no frame shows nothing.
    if (!(maxX > minX) || !(maxY > minY)) return std::nullopt;
    return Rect{minX, minY, maxX - minX, maxY - minY};
}

void AccessibilityCollector::addText(const Element& source, const std::string& text, const Rect& frame) {
    if (!hasVisibleCharacter(text)) return;
    const std::optional<Rect> shown = visible(frame);
    if (!shown) return;
    collected_.push_back(Collected{{AccessibilityRole::staticText, text, *shown, std::nullopt, {}}, &source});
    marks_[&source] = AccessibilityExposed{AccessibilityRole::staticText, text};
}

void AccessibilityCollector::endLink(const Element& source, std::size_t begin, const std::string& url,
                                     const Rect& frame) {
    begin = std::min(begin, collected_.size());
    AccessibilityElement button{AccessibilityRole::button, std::nullopt, {}, url, {}};
    std::string label;
    for (std::size_t i = begin; i < collected_.size(); ++i) {
        Collected& inside = collected_[i];
        if (inside.element.role == AccessibilityRole::staticText) {
            // The texts say what the button does; they are not elements of their own.
            if (!label.empty()) label += ' ';
            label += inside.element.label.value_or("");
            marks_.erase(inside.source);
        } else {
            button.children.push_back(std::move(inside.element));
        }
    }
    collected_.erase(collected_.begin() + static_cast<std::ptrdiff_t>(begin), collected_.end());
    const std::optional<Rect> shown = visible(frame);
    if (!shown) return;
    button.label = label.empty() ? url : label;
    button.frame = *shown;
    marks_[&source] = AccessibilityExposed{AccessibilityRole::button, button.label};
    collected_.push_back(Collected{std::move(button), &source});
}

AccessibilityElement AccessibilityCollector::finish() {
    AccessibilityElement container{AccessibilityRole::container, std::nullopt, bounds_, std::nullopt, {}};
    for (Collected& collected : collected_) container.children.push_back(std::move(collected.element));
    collected_.clear();
    return container;
}

}  // namespace detail
}  // namespace ui
