#pragma once

// The host's side of a request: what to ask the extension for a command's choices, and the reply
// turned into what the command goes on with (a failure reported as a runtime error).

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "UI/Accessibility.h"
#include "UI/Geometry.h"
#include "WidgetKit/Host/Client/ExtensionSession.h"
#include "WidgetKit/Host/Commands/CommandContext.h"
#include "WidgetKit/Host/Commands/EntrySelection.h"

namespace widgetkit {

// The provider's request `call` for the target.
ProviderRequest providerRequest(ProviderCall call, const RequestTarget& target);

// A render of the chosen entry. A record file (`--snapshot FILE`) is read here, by the host, and
// handed over whole: the extension cannot open it. Absent, with the error reported, when the file
// cannot be read.
HostResult<RenderRequest> renderRequest(const CommandContext& context, const EntryChoice& choice,
                                        const DrawingRequest& drawing);

// The request asked in the session; a failure reported as a runtime error.
template <class Request>
HostResult<typename Request::Reply> asked(const CommandContext& context, ExtensionSession& session,
                                          const Request& request) {
    ReplyResult<Request> result = session.ask(request);
    if (const auto* failure = std::get_if<ExtensionFailure>(&result)) {
        return context.runtimeError(failure->message);
    }
    return std::move(std::get<typename Request::Reply>(result));
}

// The same in a session of its own.
template <class Request>
HostResult<typename Request::Reply> asked(const CommandContext& context, const Request& request) {
    const std::unique_ptr<ExtensionSession> session = context.startExtension();
    return asked(context, *session, request);
}

// The provider's answer, which must hold `entries` entries (absent: any number).
HostResult<ProviderReply> askedProvider(const CommandContext& context, const ProviderRequest& request,
                                        std::optional<std::size_t> entries = 1);

// A rectangle of a reply in the view layer's terms.
ui::Rect viewRect(const ReplyRect& rect);

// What a reply tells a screen reader, in the view layer's terms.
ui::AccessibilityElement viewAccessibility(const ReplyAccessibilityElement& element);

// The URL a click at `point` opens in a rendered reply of a widget of `size`: the innermost link
// there, else the widget URL. Absent outside the widget or where it offers none.
std::optional<std::string> urlAt(const RenderReply& reply, ui::Size size, ui::Point point);

}  // namespace widgetkit
