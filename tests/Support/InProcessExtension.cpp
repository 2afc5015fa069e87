/*
 * Runs a widget extension inside the calling process while still turning every message into bytes
 * and back. A starter creates a session, and each exchange encodes the request, decodes it again,
 * hands the decoded copy to the session's service and passes the encoded answer through the reply
 * decoder. A request that fails to decode comes back as a protocolBroken failure and never reaches
 * the service.
 */
#include "Support/InProcessExtension.h"

#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "WidgetKit/Extension/ExtensionService.h"
#include "WidgetKit/Host/Client/ReplyMessage.h"
#include "WidgetKit/Protocol/ExtensionWire.h"

namespace host_test {

namespace {

using widgetkit::ExtensionFailure;
using widgetkit::ExtensionResult;

class InProcessSession final : public widgetkit::ExtensionSession {
  public:
    InProcessSession(const widgetkit::WidgetBundleContent& bundle, widgetkit::SandboxStatus sandbox)
        : service_(bundle, sandbox) {}

    ExtensionResult exchange(const widgetkit::ExtensionRequest& request) override {
        const std::string sent = widgetkit::encodedRequest(request);
        const auto lengths =
            widgetkit::readMessageHeader(std::string_view(sent).substr(0, widgetkit::kMessageHeaderSize));
        if (!lengths)
            return ExtensionFailure{ExtensionFailure::Kind::protocolBroken, "the request is too large"};
        // Both views point into `sent`, which must outlive the decoding. With a JSON length of 40
        // and a 100-byte body, the first 40 bytes are the JSON and the other 60 the second part.
        const std::string_view body = std::string_view(sent).substr(widgetkit::kMessageHeaderSize);
        auto received = widgetkit::decodedRequest(body.substr(0, lengths->json), body.substr(lengths->json));
        if (const auto* fault = std::get_if<widgetkit::WireFault>(&received)) {
            return ExtensionFailure{ExtensionFailure::Kind::protocolBroken, fault->what};
        }
        // The fault return above keeps this std::get from throwing on a WireFault.
        const std::string answered =
            widgetkit::encodedAnswer(service_.answer(std::get<widgetkit::ExtensionRequest>(received)));
        return widgetkit::decodedReplyMessage(request, answered);
    }

  private:
    widgetkit::ExtensionService service_;
};

}  // namespace

std::unique_ptr<widgetkit::ExtensionSession> inProcessExtension(const widgetkit::WidgetBundleContent& bundle,
                                                                widgetkit::SandboxStatus sandbox) {
    return std::make_unique<InProcessSession>(bundle, sandbox);
}

widgetkit::ExtensionStarter inProcessStarter(widgetkit::WidgetBundleContent bundle,
                                             widgetkit::SandboxStatus sandbox) {
    // The closure owns the bundle, so it can be called repeatedly, each call making a new session.
    return [bundle = std::move(bundle), sandbox] { return inProcessExtension(bundle, sandbox); };
}

}  // namespace host_test
