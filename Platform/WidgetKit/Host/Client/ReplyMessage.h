#pragma once

#include <string_view>

#include "WidgetKit/Host/Client/ExtensionSession.h"

namespace widgetkit {

// A whole reply message (header, JSON, payload) to `request` read and checked; the extension's own
// error becomes a failure, its text made safe for a terminal.
ExtensionResult decodedReplyMessage(const ExtensionRequest& request, std::string_view message);

}  // namespace widgetkit
