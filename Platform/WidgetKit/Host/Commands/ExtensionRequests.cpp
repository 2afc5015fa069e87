/*
 * Turns a command's checked choices into requests for the extension, and the extension's replies
 * into the view layer's rectangles, accessibility elements and click targets. The RequestTarget or
 * EntryChoice passed in must already hold a widget, since the pointer is dereferenced without a
 * test. An unreadable snapshot file or a wrong entry count becomes a HostStatus through
 * context.runtimeError, so callers look at which alternative the result holds before using it.
 */
#include "WidgetKit/Host/Commands/ExtensionRequests.h"

#include <cmath>
#include <utility>

#include "Foundation/Unreachable.h"

namespace widgetkit {

ProviderRequest providerRequest(ProviderCall call, const RequestTarget& target) {
    return ProviderRequest{call, target.context.family, target.context.isPreview, target.widget->kind()};
}

HostResult<RenderRequest> renderRequest(const CommandContext& context, const EntryChoice& choice,
                                        const DrawingRequest& drawing) {
    RenderRequest request{choice.widget->kind(), choice.context.family, choice.source, drawing};
    // The request holds its own copy of choice.source, so the bytes are filled in here while the
    // choice keeps only the name. Other sources pass through as they are.
    if (auto* record = std::get_if<GivenRecord>(&request.entry)) {
        HostInputFile input = context.inputFile(record->name);
        if (!input.contents) {
            return context.runtimeError("cannot read the snapshot file '" + record->name +
                                        "': " + input.error.message());
        }
        record->bytes = std::move(*input.contents);
    }
    return request;
}

HostResult<ProviderReply> askedProvider(const CommandContext& context, const ProviderRequest& request,
                                        std::optional<std::size_t> entries) {
    HostResult<ProviderReply> reply = asked(context, request);
    // A failed ask holds a HostStatus instead of a reply, so it skips the count check and is
    // returned as it came.
    if (const auto* answer = std::get_if<ProviderReply>(&reply);
        answer != nullptr && entries && answer->entries.size() != *entries) {
        return context.runtimeError("the extension broke the protocol: a reply with " +
                                    std::to_string(answer->entries.size()) + " entries");
    }
    return reply;
}

ui::Rect viewRect(const ReplyRect& rect) {
    return ui::Rect{rect.x, rect.y, rect.width, rect.height};
}

namespace {

ui::AccessibilityRole viewRole(ReplyAccessibilityRole role) {
    switch (role) {
        case ReplyAccessibilityRole::staticText:
            return ui::AccessibilityRole::staticText;
        case ReplyAccessibilityRole::button:
            return ui::AccessibilityRole::button;
        case ReplyAccessibilityRole::container:
            return ui::AccessibilityRole::container;
    }
    foundation::unreachable("an accessibility role without a view role");
}

}  // namespace

ui::AccessibilityElement viewAccessibility(const ReplyAccessibilityElement& element) {
    ui::AccessibilityElement viewed{
        viewRole(element.role), element.label, viewRect(element.frame), element.url, {}};
    viewed.children.reserve(element.children.size());
    for (const ReplyAccessibilityElement& child : element.children) {
        viewed.children.push_back(viewAccessibility(child));
    }
    return viewed;
}

std::optional<std::string> urlAt(const RenderReply& reply, ui::Size size, ui::Point point) {
    // The finite test comes first, so a NaN or infinite coordinate counts as outside and never
    // reaches contains.
    if (!(std::isfinite(point.x) && std::isfinite(point.y) &&
          ui::Rect{0, 0, size.width, size.height}.contains(point))) {
        return std::nullopt;
    }
    // Searched from the last link to the first: when links A and B, in that order, both cover the
    // point, B's URL is returned. This finds the innermost link as long as inner links follow
    // outer ones in the reply.
    for (auto link = reply.links.rbegin(); link != reply.links.rend(); ++link) {
        if (link->rect.contains(point.x, point.y)) return link->url;
    }
    return reply.widgetURL;
}

}  // namespace widgetkit
