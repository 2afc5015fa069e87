#pragma once

// The extension's side: answers the host's requests by asking the bundle's widget, as a confined
// process of its own (serveExtension), or in the host's own process for tests (inProcessExtension).

#include <map>
#include <memory>
#include <string>

#include "WidgetKit/Host/ExtensionMessages.h"
#include "WidgetKit/Host/ExtensionSession.h"
#include "WidgetKit/HostedWidget.h"
#include "WidgetKit/Sandbox/Sandbox.h"
#include "WidgetKit/WidgetBundleBuilder.h"

namespace widgetkit {

// One extension's answers. It keeps the timelines it gave, so that the host can ask it to draw any
// entry of them; nothing else survives a request.
class ExtensionService {
  public:
    ExtensionService(WidgetBundleContent bundle, SandboxStatus sandbox);

    // Never throws: a failure is a reply with its error set.
    [[nodiscard]] ExtensionReply answer(const ExtensionRequest& request);

  private:
    WidgetBundleContent bundle_;
    SandboxStatus sandbox_;
    std::map<WidgetFamily, HostedTimeline> timelines_;
};

// The argument that starts this program as an extension, serving the host on descriptor
// kExtensionDescriptor. Not a command: it is not listed, and it refuses to run without a host.
inline constexpr std::string_view kExtensionArgument = "--widget-extension";
inline constexpr int kExtensionDescriptor = 3;
// The folder of the program's modules, opened by the host when it started (see ExtensionProgram).
inline constexpr int kModuleFolderDescriptor = 4;
// The reply to every request of an extension started with --require-sandbox whose sandbox is not in
// force: no retry can mend it.
inline constexpr std::string_view kSandboxRequiredFailure = "the sandbox is required but not in force";

// The extension process's life: confine, then answer every request on the descriptor until the host
// closes it. The exit status: 0 when the host hung up, 2 when not started by a host.
int serveExtension(const WidgetBundleContent& bundle, const std::string& programName, bool requireSandbox);

// A whole reply message (header, JSON, payload) read and checked; the extension's own error becomes
// a failure.
ExtensionResult decodedReplyMessage(std::string_view message);

// A session with the bundle in this process, unconfined, every message passing through the same
// encoding and checks as between processes. For tests.
std::unique_ptr<ExtensionSession> inProcessExtension(const WidgetBundleContent& bundle,
                                                     SandboxStatus sandbox = {});

}  // namespace widgetkit
