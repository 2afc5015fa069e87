/*
 * Turns one whole reply message into the result of an exchange. The header gives two lengths, the
 * lengths split the rest into JSON and payload, and decodedAnswer reads both parts against the
 * request. A message that fails on the way becomes a protocolBroken failure, while an error the
 * extension reported itself keeps its own kind.
 */
#include "WidgetKit/Host/Client/ReplyMessage.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "Foundation/TerminalText.h"
#include "Foundation/Unreachable.h"
#include "WidgetKit/Protocol/ExtensionWire.h"

namespace widgetkit {

namespace {

ExtensionFailure::Kind failureKind(ReplyErrorKind kind) {
    switch (kind) {
        case ReplyErrorKind::widgetFailed:
            return ExtensionFailure::Kind::widgetFailed;
        case ReplyErrorKind::requestUnreadable:
            return ExtensionFailure::Kind::requestUnreadable;
        case ReplyErrorKind::sandboxRequired:
            return ExtensionFailure::Kind::sandboxRequired;
    }
    // The switch has no default, so a compiler that checks enum switches can point out an
    // enumerator added without a mapping.
    foundation::unreachable("a reply error without a kind");
}

}  // namespace

ExtensionResult decodedReplyMessage(const ExtensionRequest& request, std::string_view message) {
    const auto lengths = readMessageHeader(message.substr(0, std::min(message.size(), kMessageHeaderSize)));
    // The match is exact: lengths of 10 and 4 need the header plus 14 bytes, and one byte fewer or
    // more is refused.
    if (!lengths || message.size() != kMessageHeaderSize + lengths->json + lengths->payload) {
        return ExtensionFailure{ExtensionFailure::Kind::protocolBroken,
                                "the extension broke the protocol: a message of the wrong size"};
    }
    const std::string_view body = message.substr(kMessageHeaderSize);
    auto answer = decodedAnswer(request, body.substr(0, lengths->json), body.substr(lengths->json));
    if (const auto* fault = std::get_if<WireFault>(&answer)) {
        return ExtensionFailure{ExtensionFailure::Kind::protocolBroken,
                                "the extension broke the protocol: " + fault->what};
    }
    auto& checked = std::get<ExtensionAnswer>(answer);
    // The extension's own words reach the user's terminal: one line, nothing a terminal obeys.
    if (const auto* error = std::get_if<ReplyError>(&checked)) {
        return ExtensionFailure{failureKind(error->kind),
                                foundation::terminalSafeText(error->message, kMaximumErrorText)};
    }
    return std::move(std::get<ExtensionReply>(checked));
}

}  // namespace widgetkit
