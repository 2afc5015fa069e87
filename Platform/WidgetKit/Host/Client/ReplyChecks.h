#pragma once

// What the host checks of a reply beyond its wire form (ExtensionWire.h), against the request it
// answers and the bundle's declaration: every URL of one of the bundle's schemes, what a screen
// reader is told inside the widget, and the picture exactly what was asked (PictureChecks.h). A
// session that fails any check is over.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "WidgetKit/Host/Client/ExtensionSession.h"
#include "WidgetKit/Protocol/ExtensionMessages.h"
#include "WidgetKit/Protocol/ExtensionWire.h"

namespace widgetkit {

// Why `reply` cannot be the answer to `request`; absent when it can. `urlSchemes`: the bundle's,
// in lower case. Only a render's reply holds URLs and a picture.
std::optional<WireFault> replyFault(const RenderReply& reply, const RenderRequest& request,
                                    const std::vector<std::string>& urlSchemes);
std::optional<WireFault> replyFault(const ExtensionReply& reply, const ExtensionRequest& request,
                                    const std::vector<std::string>& urlSchemes);

// The size in device pixels of a render of `request` (its family's size at its scale), as the
// drawing back end rounds it; absent for a family without a size.
struct PixelSize {
    int width = 0;
    int height = 0;
};
std::optional<PixelSize> expectedPixelSize(const RenderRequest& request);

// `session` with every reply checked by replyFault: a reply that fails is a protocol failure, the
// session (and its process) ended, and every later request fails with the same message.
std::unique_ptr<ExtensionSession> checkedSession(std::unique_ptr<ExtensionSession> session,
                                                 std::vector<std::string> urlSchemes);

}  // namespace widgetkit
