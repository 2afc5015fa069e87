#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
    std::vector<LayoutNode> children;
};

// The container background, not laid out with the content: the host lays `content` out over the
// whole widget, aligned by `alignment`, in `environment` (the one in force where it was
// attached, so it keeps the host's colour scheme when the content sets another).
struct ContainerBackground {
    AnyView content;
    Alignment alignment = Alignment::center;
    EnvironmentValues environment;
};

struct LayoutResult {
    Size size;
    LayoutNode root;
    DisplayList displayList;        // the content, in widget coordinates
    std::vector<LinkRegion> links;  // in drawing order (inner links after outer ones)
    // The widget URL and container background found in the tree. Where several are set, the
    // innermost wins, and of those at the same depth the last in drawing order.
    std::optional<std::string> widgetURL;
    std::optional<ContainerBackground> containerBackground;

    // The laid-out tree as JSON: each node {"type", "frame": [x, y, width, height], text nodes
    // "text", "lines", "fontSize", "lineCount", "truncated", links "url", "children"}; the root
    // also has "widgetURL" (null when none).
    [[nodiscard]] std::string dumpJSON() const;

    // The URL a click at `point` (widget coordinates) opens: the innermost link containing it,
    // else the widget URL.
    [[nodiscard]] std::optional<std::string> hitTest(Point point) const;

    // Every node of `type`, depth first.
    [[nodiscard]] std::vector<const LayoutNode*> find(std::string_view type) const;
};

// Lays `root` out in `size`: the root is offered the size and centred in it.
LayoutResult layout(const AnyView& root, Size size, const EnvironmentValues& environment,
                    const TextMeasurer& measurer);
// The same with this thread's Pango measurer.
LayoutResult layout(const AnyView& root, Size size, const EnvironmentValues& environment = {});

}  // namespace ui
