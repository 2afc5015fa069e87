#pragma once

// The messages between the host and its extension as bytes on a stream socket. A message is a
// header of two little-endian 32-bit lengths, then that many bytes of JSON, then that many bytes of
// binary payload (a reply's picture; nothing in a request). The host reads a reply as it would any
// outside input: lengths are bounded before anything is allocated, the JSON is parsed with limits,
// every value is checked for its type and range, and a picture must be exactly as large as it says.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "WidgetKit/Protocol/ExtensionMessages.h"

namespace widgetkit {

inline constexpr std::size_t kMessageHeaderSize = 8;
// The largest JSON part and payload a reader takes: far above any real message (a medium widget at
// scale 3 is 1092 × 510 pixels, 2.2 MB of pixels), far below what would hurt.
inline constexpr std::size_t kMaximumMessageJSON = 4U << 20U;
inline constexpr std::size_t kMaximumMessagePayload = 64U << 20U;
// Bounds on what a reply may list.
inline constexpr std::size_t kMaximumReplyEntries = 1024;
inline constexpr std::size_t kMaximumReplyLinks = 1024;
inline constexpr std::size_t kMaximumReplyText = 64U << 10U;  // an error, a URL, the sandbox
// Bounds on what a screen reader is told of a drawing: elements in all, how deeply they nest (the
// container is at depth 1), and the bytes of one label.
inline constexpr std::size_t kMaximumAccessibilityElements = 256;
inline constexpr std::size_t kMaximumAccessibilityDepth = 16;
inline constexpr std::size_t kMaximumAccessibilityLabel = 1024;
// The longest error of the extension's the host shows, once made safe for a terminal.
inline constexpr std::size_t kMaximumErrorText = 1024;
// The largest picture in pixels on either side.
inline constexpr int kMaximumPixelSide = 16384;

struct MessageLengths {
    std::size_t json = 0;
    std::size_t payload = 0;
};

// The header for the lengths.
std::string messageHeader(const MessageLengths& lengths);
// The lengths a header gives; absent when either exceeds its bound.
std::optional<MessageLengths> readMessageHeader(std::string_view header);

// Why a message could not be read: a short description for the user.
struct WireFault {
    std::string what;
};

// A whole message: header, JSON, payload (a record's bytes in a request, a picture in a reply).
std::string encodedRequest(const ExtensionRequest& request);
// The reply, or the extension's failure. A reply whose text the JSON writer refuses (not UTF-8)
// becomes the failure that says so.
std::string encodedAnswer(const ExtensionAnswer& answer);

// A request, checked as a reply is.
std::variant<ExtensionRequest, WireFault> decodedRequest(std::string_view json, std::string_view payload);
// The answer to `request`: its type's reply or the extension's failure, checked: every member of
// the right type and within bounds, lists bounded before they are read, text valid UTF-8 without C0
// control characters (and the texts a check or describe shows made safe for a terminal, see
// TerminalText.h), entries' JSON one value each, the accessibility tree bounded in elements and
// depth as it is read and its labels short and free of C1 controls as well, a pixel picture
// exactly stride × height bytes with a stride that holds the width, and no payload a reply of its
// type does not carry.
std::variant<ExtensionAnswer, WireFault> decodedAnswer(const ExtensionRequest& request, std::string_view json,
                                                       std::string_view payload);

}  // namespace widgetkit
