#pragma once

// The host's side of a request: what to ask the extension for a command's choices, and the reply
// turned into what the command goes on with (a failure reported as a runtime error).

#include <optional>
#include <string>

#include "UI/Geometry.h"
#include "WidgetKit/Host/Client/ExtensionSession.h"
#include "WidgetKit/Host/Commands/CommandContext.h"
#include "WidgetKit/Host/Commands/EntrySelection.h"

namespace widgetkit {

// The provider's request of `kind` for the target.
ExtensionRequest providerRequest(ExtensionRequest::Kind kind, const RequestTarget& target);

// A render of the chosen entry. A record file (`--snapshot FILE`) is read here, by the host, and
// handed over whole: the extension cannot open it. Absent, with the error reported, when the file
// cannot be read.
HostResult<ExtensionRequest> renderRequest(const CommandContext& context, const EntryChoice& choice,
                                           const DrawingRequest& drawing);

// The request asked in the session; a failure reported as a runtime error. `entries` is how many
// entries the reply must hold (absent: any number).
HostResult<ExtensionReply> asked(const CommandContext& context, ExtensionSession& session,
                                 const ExtensionRequest& request, std::optional<std::size_t> entries = 1);

// The same in a session of its own.
HostResult<ExtensionReply> asked(const CommandContext& context, const ExtensionRequest& request,
                                 std::optional<std::size_t> entries = 1);

// A rectangle of a reply in the view layer's terms.
ui::Rect viewRect(const ReplyRect& rect);

// The URL a click at `point` opens in a rendered reply of a widget of `size`: the innermost link
// there, else the widget URL. Absent outside the widget or where it offers none.
std::optional<std::string> urlAt(const ExtensionReply& reply, ui::Size size, ui::Point point);

}  // namespace widgetkit
