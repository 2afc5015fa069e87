// Arbitrary bytes as an extension's reply message, read as the host reads one: the header's lengths,
// the JSON and payload split, the reply's checks, then what it must be for each kind of request
// (links of the declared schemes, the picture of the format and size asked). Nothing crashes, hangs
// or grows without bound, and what passes holds what the checks promise.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Foundation/TerminalText.h"
#include "Foundation/UTF8.h"
#include "WidgetKit/Host/Client/PictureChecks.h"
#include "WidgetKit/Host/Client/ReplyChecks.h"
#include "WidgetKit/Protocol/ExtensionWire.h"

namespace {

const std::vector<std::string> kSchemes{"vexlamac"};

widgetkit::RenderRequest render(widgetkit::PictureFormat format,
                                widgetkit::WidgetFamily family = widgetkit::WidgetFamily::systemSmall) {
    widgetkit::RenderRequest request;
    request.family = family;
    request.drawing.format = format;
    request.drawing.scale = 1;  // a small widget: 170 × 170 pixels
    return request;
}

// What a taken tree promises: bounded, its frames inside the widget (within the checks' tolerance)
// and its actions of the declared schemes.
void checkTaken(const widgetkit::ReplyAccessibilityElement& element, double width, double height,
                std::size_t depth, std::size_t& count) {
    ++count;
    if (depth > widgetkit::kMaximumAccessibilityDepth || count > widgetkit::kMaximumAccessibilityElements ||
        (element.label && element.label->size() > widgetkit::kMaximumAccessibilityLabel) ||
        (element.url && !widgetkit::isURLOfScheme(*element.url, kSchemes)) || !(element.frame.width >= 0) ||
        !(element.frame.x + element.frame.width <= width + 1) ||
        !(element.frame.y + element.frame.height <= height + 1)) {
        __builtin_trap();
    }
    for (const auto& child : element.children) checkTaken(child, width, height, depth + 1, count);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view message(reinterpret_cast<const char*>(data), size);
    const auto lengths = widgetkit::readMessageHeader(
        message.substr(0, std::min(message.size(), widgetkit::kMessageHeaderSize)));
    if (!lengths || message.size() != widgetkit::kMessageHeaderSize + lengths->json + lengths->payload)
        return 0;
    const std::string_view body = message.substr(widgetkit::kMessageHeaderSize);
    const std::string_view payload = body.substr(lengths->json);

    // The picture checks on whatever the payload is, whether or not the JSON is a reply.
    (void)widgetkit::pngFault(payload, 170, 170);
    (void)widgetkit::svgFault(payload);
    (void)widgetkit::pdfFault(payload, kSchemes);

    // As the reply to each kind of request.
    const widgetkit::ExtensionRequest requests[] = {widgetkit::DescribeRequest{},
                                                    widgetkit::ProviderRequest{}, widgetkit::RenderRequest{},
                                                    widgetkit::CheckRequest{}};
    for (const widgetkit::ExtensionRequest& request : requests) {
        const auto decoded = widgetkit::decodedAnswer(request, body.substr(0, lengths->json), payload);
        const auto* answer = std::get_if<widgetkit::ExtensionAnswer>(&decoded);
        if (answer == nullptr) continue;
        if (const auto* error = std::get_if<widgetkit::ReplyError>(answer)) {
            const std::string shown =
                foundation::terminalSafeText(error->message, widgetkit::kMaximumErrorText);
            if (shown.size() > widgetkit::kMaximumErrorText || !foundation::isValidUTF8(shown))
                __builtin_trap();
            continue;
        }
        const widgetkit::ExtensionReply& reply = std::get<widgetkit::ExtensionReply>(*answer);
        // Read as the reply to the request, and nothing else.
        if (reply.index() != request.index()) __builtin_trap();
        if (const auto* pixels = std::get_if<widgetkit::RenderReply>(&reply);
            pixels != nullptr && pixels->pixels) {
            if (static_cast<std::size_t>(pixels->pixels->stride) *
                        static_cast<std::size_t>(pixels->pixels->height) !=
                    pixels->picture.size() ||
                pixels->pixels->stride < pixels->pixels->width * 4) {
                __builtin_trap();
            }
        }
        if (const auto* check = std::get_if<widgetkit::CheckReply>(&reply)) {
            if (check->check.readFailure.has_value() + check->check.fault.has_value() +
                    check->check.record.has_value() !=
                1) {
                __builtin_trap();
            }
        }
    }

    const auto decoded =
        widgetkit::decodedAnswer(widgetkit::RenderRequest{}, body.substr(0, lengths->json), payload);
    const auto* answer = std::get_if<widgetkit::ExtensionAnswer>(&decoded);
    if (answer == nullptr || !std::holds_alternative<widgetkit::ExtensionReply>(*answer)) return 0;
    const auto& reply = std::get<widgetkit::RenderReply>(std::get<widgetkit::ExtensionReply>(*answer));
    for (const auto format :
         {widgetkit::PictureFormat::none, widgetkit::PictureFormat::png, widgetkit::PictureFormat::svg,
          widgetkit::PictureFormat::pdf, widgetkit::PictureFormat::pixels}) {
        if (widgetkit::replyFault(reply, render(format), kSchemes)) continue;
        // Taken: then every URL in it is one the widget declares.
        for (const auto& link : reply.links) {
            if (!widgetkit::isURLOfScheme(link.url, kSchemes)) __builtin_trap();
        }
        if (format == widgetkit::PictureFormat::png && widgetkit::pngFault(reply.picture, 170, 170)) {
            __builtin_trap();
        }
        std::size_t count = 0;
        if (reply.accessibility) checkTaken(*reply.accessibility, 170, 170, 1, count);
    }
    // A medium widget's tree, 364 × 170 points.
    if (!widgetkit::replyFault(
            reply, render(widgetkit::PictureFormat::none, widgetkit::WidgetFamily::systemMedium), kSchemes) &&
        reply.accessibility) {
        std::size_t count = 0;
        checkTaken(*reply.accessibility, 364, 170, 1, count);
    }
    return 0;
}
