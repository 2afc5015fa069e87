#include "WidgetKit/Host/Commands/ExtensionRequests.h"

#include <cmath>
#include <utility>

#include "Foundation/Unreachable.h"

namespace widgetkit {

namespace {

EntrySource entrySource(const EntryChoice& choice) {
    EntrySource source;
    source.preview = choice.context.isPreview;
    switch (choice.source) {
        case EntryChoice::Source::empty:
            source.kind = EntrySource::Kind::empty;
            return source;
        case EntryChoice::Source::snapshotFile:
            source.kind = EntrySource::Kind::record;
            source.recordName = choice.snapshotFile;
            return source;
        case EntryChoice::Source::request:
            source.kind = choice.request == "placeholder" ? EntrySource::Kind::placeholder
                          : choice.request == "snapshot"  ? EntrySource::Kind::snapshot
                                                          : EntrySource::Kind::timeline;
            return source;
    }
    foundation::unreachable("an entry choice without a source");
}

}  // namespace

ExtensionRequest providerRequest(ExtensionRequest::Kind kind, const RequestTarget& target) {
    ExtensionRequest request;
    request.kind = kind;
    request.widgetKind = target.widget->kind();
    request.family = target.context.family;
    request.preview = target.context.isPreview;
    return request;
}

HostResult<ExtensionRequest> renderRequest(const CommandContext& context, const EntryChoice& choice,
                                           const DrawingRequest& drawing) {
    ExtensionRequest request;
    request.kind = ExtensionRequest::Kind::render;
    request.widgetKind = choice.widget->kind();
    request.family = choice.context.family;
    request.preview = choice.context.isPreview;
    request.source = entrySource(choice);
    request.drawing = drawing;
    if (choice.source == EntryChoice::Source::snapshotFile) {
        HostInputFile input = context.inputFile(choice.snapshotFile);
        if (!input.contents) {
            return context.runtimeError("cannot read the snapshot file '" + choice.snapshotFile +
                                        "': " + input.error.message());
        }
        request.source.record = std::move(*input.contents);
    }
    return request;
}

HostResult<ExtensionReply> asked(const CommandContext& context, ExtensionSession& session,
                                 const ExtensionRequest& request, std::optional<std::size_t> entries) {
    ExtensionResult result = session.ask(request);
    if (const auto* failure = std::get_if<ExtensionFailure>(&result)) {
        return context.runtimeError(failure->message);
    }
    ExtensionReply& reply = std::get<ExtensionReply>(result);
    if (entries && reply.entries.size() != *entries) {
        return context.runtimeError("the extension broke the protocol: a reply with " +
                                    std::to_string(reply.entries.size()) + " entries");
    }
    return std::move(reply);
}

HostResult<ExtensionReply> asked(const CommandContext& context, const ExtensionRequest& request,
                                 std::optional<std::size_t> entries) {
    const std::unique_ptr<ExtensionSession> session = context.startExtension();
    return asked(context, *session, request, entries);
}

ui::Rect viewRect(const ReplyRect& rect) {
    return ui::Rect{rect.x, rect.y, rect.width, rect.height};
}

std::optional<std::string> urlAt(const ExtensionReply& reply, ui::Size size, ui::Point point) {
    if (!(std::isfinite(point.x) && std::isfinite(point.y) &&
          ui::Rect{0, 0, size.width, size.height}.contains(point))) {
        return std::nullopt;
    }
    for (auto link = reply.links.rbegin(); link != reply.links.rend(); ++link) {
        if (link->rect.contains(point.x, point.y)) return link->url;
    }
    return reply.widgetURL;
}

}  // namespace widgetkit
