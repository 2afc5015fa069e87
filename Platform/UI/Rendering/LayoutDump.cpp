#include <cmath>
#include <string_view>
#include <variant>
#include <vector>

#include "Foundation/JSONWriter.h"
#include "UI/Layout.h"

namespace ui {
namespace {

// Lengths with at most four decimals and no trailing zeros, so dumps diff cleanly; the writer's
// numbers ignore the numeric locale (a decimal comma would not be JSON). A length that is not
// finite is null.
void writeLength(foundation::JSONWriter& writer, double value) {
    if (std::isfinite(value)) {
        writer.number(value, 4);
    } else {
        writer.null();
    }
}

void writeAccessibility(foundation::JSONWriter& writer, const NodeAccessibility& accessibility) {
    writer.key("accessibility");
    writer.beginObject();
    if (const auto* exposed = std::get_if<AccessibilityExposed>(&accessibility)) {
        writer.key("role");
        writer.string(accessibilityRoleName(exposed->role));
        writer.key("label");
        if (exposed->label) {
            writer.string(*exposed->label);
        } else {
            writer.null();
        }
    } else {
        writer.key("hidden");
        writer.boolean(true);
    }
    writer.endObject();
}

void writeNode(foundation::JSONWriter& writer, const LayoutNode& node,
               const std::vector<LayoutDumpMember>& extraMembers) {
    writer.beginObject();
    writer.key("type");
    writer.string(node.type);
    writer.key("frame");
    writer.beginArray();
    for (const double length : {node.frame.x, node.frame.y, node.frame.width, node.frame.height}) {
        writeLength(writer, length);
    }
    writer.endArray();
    if (node.text) {
        writer.key("text");
        writer.string(node.text->text);
        writer.key("lines");
        writer.beginArray();
        for (const std::string& line : node.text->lines) writer.string(line);
        writer.endArray();
        writer.key("fontSize");
        writeLength(writer, node.text->fontSize);
        writer.key("lineCount");
        writer.integer(node.text->lineCount);
        writer.key("truncated");
        writer.boolean(node.text->truncated);
    }
    if (node.url) {
        writer.key("url");
        writer.string(*node.url);
    }
    for (const LayoutDumpMember& member : extraMembers) {
        writer.key(member.key);
        if (member.value) {
            writer.string(*member.value);
        } else {
            writer.null();
        }
    }
    if (node.accessibility) writeAccessibility(writer, *node.accessibility);
    if (!node.children.empty()) {
        writer.key("children");
        writer.beginArray();
        for (const LayoutNode& child : node.children) writeNode(writer, child, {});
        writer.endArray();
    }
    writer.endObject();
}

}  // namespace

std::string LayoutResult::dumpJSON(const std::vector<LayoutDumpMember>& rootMembers) const {
    foundation::JSONWriter writer(foundation::JSONWriter::Style::pretty);
    writeNode(writer, root, rootMembers);
    // Texts are sanitised to valid UTF-8 when set and lengths are finite or null, so the writer
    // cannot fail; should it, the dump is empty rather than broken JSON.
    return std::move(writer).finish().value_or("") + '\n';
}

}  // namespace ui
