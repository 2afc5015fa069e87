#include "WidgetKit/Host/Client/ReplyChecks.h"

#include <cmath>
#include <memory>
#include <mutex>
#include <utility>
#include <variant>

#include "WidgetKit/Host/Client/PictureChecks.h"
#include "WidgetKit/WidgetFamily.h"

namespace widgetkit {

namespace {

constexpr std::string_view kProtocolFailure = "the extension broke the protocol: ";

// Device pixels for a length in points, as the back end counts them: a hair of rounding error does
// not add a pixel.
int pixelsFor(double points, double scale) {
    return static_cast<int>(std::ceil(points * scale - 1e-6));
}

std::optional<WireFault> pictureFault(const RenderReply& reply, const RenderRequest& request,
                                      const std::vector<std::string>& urlSchemes) {
    const PictureFormat format = request.drawing.format;
    if (format != PictureFormat::pixels && reply.pixels) {
        return WireFault{"pixels that were not asked for"};
    }
    std::optional<PictureFault> fault;
    switch (format) {
        case PictureFormat::none:
            if (!reply.picture.empty()) return WireFault{"a picture that was not asked for"};
            return std::nullopt;
        case PictureFormat::pixels: {
            const std::optional<PixelSize> size = expectedPixelSize(request);
            if (!size || !reply.pixels || reply.pixels->width != size->width ||
                reply.pixels->height != size->height) {
                return WireFault{"pixels of another size than asked"};
            }
            return std::nullopt;
        }
        case PictureFormat::png: {
            const std::optional<PixelSize> size = expectedPixelSize(request);
            if (!size) return WireFault{"a picture of a family without a size"};
            fault = pngFault(reply.picture, size->width, size->height);
            break;
        }
        case PictureFormat::svg:
            fault = svgFault(reply.picture);
            break;
        case PictureFormat::pdf:
            fault = pdfFault(reply.picture, urlSchemes);
            break;
    }
    if (fault) return WireFault{fault->what};
    return std::nullopt;
}

// How far an element's frame may reach past the widget's edges: rounding in the layout, never a
// place of its own.
constexpr double kFrameTolerance = 1;

bool insideWidget(const ReplyRect& frame, ui::Size size) {
    return frame.width >= 0 && frame.height >= 0 && frame.x >= -kFrameTolerance &&
           frame.y >= -kFrameTolerance && frame.x + frame.width <= size.width + kFrameTolerance &&
           frame.y + frame.height <= size.height + kFrameTolerance;
}

// A reader is told of nothing outside the widget and offered no URL a link could not open. The
// depth is bounded by the wire.
std::optional<WireFault> accessibilityFault(const ReplyAccessibilityElement& element, ui::Size size,
                                            const std::vector<std::string>& urlSchemes) {
    if (element.url && !isURLOfScheme(*element.url, urlSchemes)) {
        return WireFault{"an accessibility action to a URL the widget does not declare"};
    }
    if (!insideWidget(element.frame, size)) return WireFault{"an accessibility element outside the widget"};
    for (const ReplyAccessibilityElement& child : element.children) {
        if (std::optional<WireFault> fault = accessibilityFault(child, size, urlSchemes)) return fault;
    }
    return std::nullopt;
}

class CheckedSession final : public ExtensionSession {
  public:
    CheckedSession(std::unique_ptr<ExtensionSession> session, std::vector<std::string> urlSchemes)
        : session_(std::move(session)), urlSchemes_(std::move(urlSchemes)) {}

    ExtensionResult exchange(const ExtensionRequest& request) override {
        if (broken_) return *broken_;
        ExtensionResult result = session_->exchange(request);
        const auto* reply = std::get_if<ExtensionReply>(&result);
        if (reply == nullptr) return result;
        if (const std::optional<WireFault> fault = replyFault(*reply, request, urlSchemes_)) {
            broken_ = ExtensionFailure{ExtensionFailure::Kind::protocolBroken,
                                       std::string(kProtocolFailure) + fault->what};
            std::unique_ptr<ExtensionSession> ended;
            {
                const std::lock_guard<std::mutex> hold(swap_);
                ended = std::move(session_);
            }
            ended.reset();  // the extension ends with its session
            return *broken_;
        }
        return result;
    }

    // From any thread, while ask() may be waiting on the session.
    void cancel() override {
        const std::lock_guard<std::mutex> hold(swap_);
        if (session_) session_->cancel();
    }

  private:
    std::mutex swap_;  // guards session_ against cancel() while ask() ends it
    std::unique_ptr<ExtensionSession> session_;
    std::vector<std::string> urlSchemes_;
    std::optional<ExtensionFailure> broken_;
};

}  // namespace

std::optional<PixelSize> expectedPixelSize(const RenderRequest& request) {
    const std::optional<ui::Size> size = displaySize(request.family);
    if (!size) return std::nullopt;
    const double scale = request.drawing.scale;
    return PixelSize{pixelsFor(size->width, scale), pixelsFor(size->height, scale)};
}

std::optional<WireFault> replyFault(const RenderReply& reply, const RenderRequest& request,
                                    const std::vector<std::string>& urlSchemes) {
    // URLs first: nothing of a reply that names another application's is shown or opened.
    for (const ReplyLink& link : reply.links) {
        if (!isURLOfScheme(link.url, urlSchemes)) {
            return WireFault{"a link to a URL the widget does not declare"};
        }
    }
    if (reply.widgetURL && !isURLOfScheme(*reply.widgetURL, urlSchemes)) {
        return WireFault{"a widget URL the widget does not declare"};
    }
    if (reply.accessibility) {
        const std::optional<ui::Size> size = displaySize(request.family);
        if (!size) return WireFault{"an accessibility tree of a family without a size"};
        if (std::optional<WireFault> fault = accessibilityFault(*reply.accessibility, *size, urlSchemes)) {
            return fault;
        }
    }
    return pictureFault(reply, request, urlSchemes);
}

std::optional<WireFault> replyFault(const ExtensionReply& reply, const ExtensionRequest& request,
                                    const std::vector<std::string>& urlSchemes) {
    const auto* render = std::get_if<RenderRequest>(&request);
    const auto* drawn = std::get_if<RenderReply>(&reply);
    if (render != nullptr && drawn != nullptr) return replyFault(*drawn, *render, urlSchemes);
    // The other replies hold no URL and no picture: their types have no place for one.
    return std::nullopt;
}

std::unique_ptr<ExtensionSession> checkedSession(std::unique_ptr<ExtensionSession> session,
                                                 std::vector<std::string> urlSchemes) {
    return std::make_unique<CheckedSession>(std::move(session), std::move(urlSchemes));
}

}  // namespace widgetkit
