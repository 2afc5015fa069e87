#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "UI/Accessibility.h"
#include "UI/DisplayList.h"
#include "UI/Environment.h"
#include "UI/Geometry.h"
#include "UI/TextMeasurer.h"
#include "UI/View.h"

namespace ui {

struct LaidOutText {
    std::string text;                // the whole string as set (localised and formatted)
    std::vector<std::string> lines;  // as drawn: after wrapping, the last one cut short with "…"
    double fontSize = 0;             // after any shrinking
    int lineCount = 0;
    bool truncated = false;
};

// One node of the laid-out tree. `type` names the view ("VStack", "Text", "Circle", "Frame",
// "Padding", a user view's type name, ...); frames are layout frames in widget coordinates
// (drawing effects such as rotationEffect do not move them).
struct LayoutNode {
    std::string type;
    Rect frame;
    std::optional<LaidOutText> text;
    std::optional<std::string> url;  // links
    // The element a reader meets here, or that the node is decoration; absent for nodes that only
    // arrange others (and texts inside a link, which label the link).
    std::optional<NodeAccessibility> accessibility;
    std::vector<LayoutNode> children;
};

// A preference value found in the tree (see ViewModifiers::preference), with the environment in
// force where it was set.
template <class Value>
struct PreferenceValue {
    Value value;
    EnvironmentValues environment;
};

namespace detail {
struct AnyPreferenceValue {
    std::shared_ptr<const void> value;  // the key's Value
    EnvironmentValues environment;
};
}  // namespace detail

// A member the dump adds to its root object: a string, or null when absent.
struct LayoutDumpMember {
    std::string key;
    std::optional<std::string> value;
};

struct LayoutResult {
    Size size;
    LayoutNode root;
    DisplayList displayList;        // the content, in widget coordinates
    std::vector<LinkRegion> links;  // in drawing order (inner links after outer ones)
    // What a screen reader meets: a container over the whole size, unnamed and without an action
    // (its host knows both), holding the texts and links as drawn, in reading order.
    AccessibilityElement accessibility{AccessibilityRole::container, std::nullopt, {}, std::nullopt, {}};
    // The preference values found in the tree, by key type; read them with preference<Key>().
    std::map<std::type_index, detail::AnyPreferenceValue> preferences;

    // The value of `Key` that won in the tree; absent when no view set it.
    template <class Key>
    [[nodiscard]] std::optional<PreferenceValue<typename Key::Value>> preference() const {
        const auto found = preferences.find(std::type_index(typeid(Key)));
        if (found == preferences.end()) return std::nullopt;
        return PreferenceValue<typename Key::Value>{
            *static_cast<const typename Key::Value*>(found->second.value.get()), found->second.environment};
    }

    // The laid-out tree as JSON: each node {"type", "frame": [x, y, width, height], text nodes
    // "text", "lines", "fontSize", "lineCount", "truncated", links "url", "accessibility",
    // "children"}; the root also has `rootMembers`, in order, before "accessibility". A node's
    // "accessibility" is {"role": "staticText" | "button" | "container", "label": text or null}
    // for an element (the root is the container, unnamed here), {"hidden": true} for decoration,
    // and missing on nodes that only arrange others.
    [[nodiscard]] std::string dumpJSON(const std::vector<LayoutDumpMember>& rootMembers = {}) const;

    // The link a click at `point` (widget coordinates) opens: the innermost one containing it.
    [[nodiscard]] std::optional<std::string> hitTest(Point point) const;

    // Every node of `type`, depth first.
    [[nodiscard]] std::vector<const LayoutNode*> find(std::string_view type) const;
};

// Lays `root` out in `size`: the root is offered the size and centred in it.
LayoutResult layout(const AnyView& root, Size size, const EnvironmentValues& environment,
                    const TextMeasurer& measurer);
// The same with this thread's measurer of the drawing back end (Pango).
LayoutResult layout(const AnyView& root, Size size, const EnvironmentValues& environment = {});

}  // namespace ui
