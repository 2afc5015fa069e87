#pragma once

// The session module: what the host does over GIO alone, loaded only by the commands that need it
// (`reload`, `click --open`), so that the others load no GLib library. Its one export is the entry
// below, answering this table.

#include <optional>
#include <string>

#include "WidgetKit/Host/Session/ReloadRequest.h"
#include "WidgetKit/Host/Session/URLOpener.h"

namespace widgetkit {

struct SessionModule {
    ReloadRequestOutcome (*requestReloadOfEveryHost)(const std::string& program);
    // See URLOpener.h.
    std::optional<URLOpenFailure> (*openURL)(const std::string& url);
};

inline constexpr const char* kSessionModuleFile = "libwidgetkit-session.so";
// extern "C" const widgetkit::SessionModule* widgetkit_session_module();
inline constexpr const char* kSessionModuleEntry = "widgetkit_session_module";

}  // namespace widgetkit
