#include "WidgetKit/Host/Commands/HostModules.h"

#include <string>
#include <string_view>

#include "Foundation/LoadableModule.h"

// The modules' entries, defined in this program only where a module's library is linked into it
// (the tests); null otherwise, and the module is loaded from its file.
extern "C" {
__attribute__((weak)) const widgetkit::SessionModule* widgetkit_session_module();
__attribute__((weak)) const widgetkit::DesktopModule* widgetkit_desktop_module();
}

namespace widgetkit {

namespace {

template <class Table>
HostResult<const Table*> reported(const CommandContext& context, const foundation::ModuleTable<Table>& loaded,
                                  std::string_view name) {
    if (loaded.table == nullptr) {
        return context.runtimeError("cannot load the " + std::string(name) + " module: " + loaded.failure);
    }
    return loaded.table;
}

}  // namespace

HostResult<const SessionModule*> sessionModule(const CommandContext& context) {
    static const foundation::ModuleTable<SessionModule> loaded =
        foundation::moduleTable(&widgetkit_session_module, kSessionModuleFile, kSessionModuleEntry);
    return reported(context, loaded, "session");
}

HostResult<const DesktopModule*> desktopModule(const CommandContext& context) {
    static const foundation::ModuleTable<DesktopModule> loaded =
        foundation::moduleTable(&widgetkit_desktop_module, kDesktopModuleFile, kDesktopModuleEntry);
    return reported(context, loaded, "desktop");
}

}  // namespace widgetkit
