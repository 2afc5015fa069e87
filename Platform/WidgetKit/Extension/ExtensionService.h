#pragma once

// The extension's side: answers the host's requests by asking the bundle's widget, as a confined
// process of its own (serveExtension); tests answer in their own process with the same service.

#include <map>
#include <string>

#include "WidgetKit/HostedWidget.h"
#include "WidgetKit/Protocol/ExtensionLaunch.h"
#include "WidgetKit/Protocol/ExtensionMessages.h"
#include "WidgetKit/Sandbox/Sandbox.h"
#include "WidgetKit/WidgetBundleBuilder.h"

namespace widgetkit {

// One extension's answers. It keeps the timelines it gave, so that the host can ask it to draw any
// entry of them; nothing else survives a request.
class ExtensionService {
  public:
    ExtensionService(WidgetBundleContent bundle, SandboxStatus sandbox);

    // The request's reply, or the widget's failure. Never throws.
    [[nodiscard]] ExtensionAnswer answer(const ExtensionRequest& request);

  private:
    ExtensionAnswer answered(const DescribeRequest& request) const;
    ExtensionAnswer answered(const ProviderRequest& request);
    ExtensionAnswer answered(const RenderRequest& request);
    ExtensionAnswer answered(const CheckRequest& request) const;
    // The widget of `kind` (the first for none); null when the bundle has none.
    [[nodiscard]] const HostedWidget* widgetOfKind(const std::string& kind) const;

    WidgetBundleContent bundle_;
    SandboxStatus sandbox_;
    std::map<WidgetFamily, HostedTimeline> timelines_;
};

// The extension process's life: confine, then answer every request on the descriptor until the host
// closes it. The exit status: 0 when the host hung up, 2 when not started by a host.
int serveExtension(const WidgetBundleContent& bundle, const std::string& programName, bool requireSandbox);

}  // namespace widgetkit
