#pragma once

// The bundle answering in the test's own process, unconfined, every message passing through the same
// encoding and checks as between processes: the extension of commands run in-process.

#include <memory>

#include "WidgetKit/Host/Client/ExtensionSession.h"
#include "WidgetKit/Sandbox/Sandbox.h"
#include "WidgetKit/WidgetBundleBuilder.h"

namespace host_test {

// A session with `bundle`, reporting `sandbox` as its confinement.
std::unique_ptr<widgetkit::ExtensionSession> inProcessExtension(const widgetkit::WidgetBundleContent& bundle,
                                                                widgetkit::SandboxStatus sandbox = {});

// A starter of such sessions, for a command context.
widgetkit::ExtensionStarter inProcessStarter(widgetkit::WidgetBundleContent bundle,
                                             widgetkit::SandboxStatus sandbox = {});

}  // namespace host_test
