#pragma once

// What a screen reader meets in laid-out views, derived from what the views already are: every
// text a static text with its string, every link a button labelled by its texts whose action opens
// its URL, the whole a container. Symbols and shapes are decoration and stay hidden. Nothing is
// declared by the views themselves.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "UI/Geometry.h"

namespace ui {

enum class AccessibilityRole { staticText, button, container };

// "staticText", "button", "container": the names the layout dump and the text form use.
std::string_view accessibilityRoleName(AccessibilityRole role);

// One element, its children in reading order: a view tree's order, so a column reads top to
// bottom and a row leading to trailing.
struct AccessibilityElement {
    AccessibilityRole role = AccessibilityRole::staticText;
    // A text's string as shown (localised and formatted, never cut short); a button's texts joined
    // by spaces (its URL when it has none). Absent only for a container its host has not named.
    std::optional<std::string> label;
    // Where it is drawn, in widget coordinates (after drawing effects), inside the widget.
    Rect frame;
    // The action: the URL a button opens, or the container's whole-widget URL.
    std::optional<std::string> url;
    std::vector<AccessibilityElement> children;

    friend bool operator==(const AccessibilityElement&, const AccessibilityElement&) = default;
};

// What the laid-out tree records of a node: the element it is, or that it is decoration a reader
// skips. A node with neither (stacks, frames, padding, a text inside a link) only arranges others.
struct AccessibilityExposed {
    AccessibilityRole role = AccessibilityRole::staticText;
    std::optional<std::string> label;

    friend bool operator==(const AccessibilityExposed&, const AccessibilityExposed&) = default;
};
struct AccessibilityHidden {
    friend bool operator==(const AccessibilityHidden&, const AccessibilityHidden&) = default;
};
using NodeAccessibility = std::variant<AccessibilityExposed, AccessibilityHidden>;

// Every element as one line, depth first, indented by two spaces a level:
//     container "Mac Health" vexlamac://open/health [0 0 170 170]
//       staticText "90" [38 60.5 12 15]
//       button "Clean" vexlamac://clean [280.5 120 46 20]
// Labels are quoted with `"` and `\` escaped and control characters written as \n, \t or \u{1b},
// so every element stays on its line; lengths have at most two decimals, whatever the locale.
std::vector<std::string> accessibilityLines(const AccessibilityElement& root);

// The labels of the root's descendants in reading order (the root's own label left out).
std::vector<std::string> accessibilityLabels(const AccessibilityElement& root);

// A document's name and description for a reader, as an SVG's <title> and <desc> carry them.
struct DocumentText {
    std::optional<std::string> title;
    std::optional<std::string> description;

    friend bool operator==(const DocumentText&, const DocumentText&) = default;
};

// The container's label as the title, else the first element's; the elements' labels in reading
// order, one a line, as the description. Each absent when there is nothing to say.
DocumentText documentText(const AccessibilityElement& root);

}  // namespace ui
