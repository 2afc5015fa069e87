/*
 * Finds the function table of the session or desktop module, from the entry linked into the
 * program or else from the module's file. Each accessor keeps its outcome in a function-local
 * static, so the search runs once per process, on first use, and a failure is repeated to later
 * callers too.
 */
#include "WidgetKit/Host/HostModules.h"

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
struct LoadedModule {
    const Table* table = nullptr;
    std::string failure;
};

template <class Table>
LoadedModule<Table> loadModule(const Table* (*linked)(), std::string_view fileName, const char* entry) {
    // A weak function that nothing defines has a null address, so the pointer itself tells whether
    // the module is linked in; calling it without this test would jump to null.
    if (linked != nullptr) return {linked(), {}};
    const foundation::ModuleSymbol symbol = foundation::moduleSymbol(fileName, entry);
    if (symbol.address == nullptr) return {nullptr, symbol.failure};
    // The cast checks nothing: the entry in the module's file must take no arguments and return a
    // pointer to this very Table.
    const auto* table = reinterpret_cast<const Table* (*)()>(symbol.address)();
    if (table == nullptr) return {nullptr, std::string(fileName) + " offers no table"};
    return {table, {}};
}

template <class Table>
HostResult<const Table*> reported(const CommandContext& context, const LoadedModule<Table>& loaded,
                                  std::string_view name) {
    if (loaded.table == nullptr) {
        return context.runtimeError("cannot load the " + std::string(name) + " module: " + loaded.failure);
    }
    return loaded.table;
}

}  // namespace

HostResult<const SessionModule*> sessionModule(const CommandContext& context) {
    static const LoadedModule<SessionModule> loaded =
        loadModule(&widgetkit_session_module, kSessionModuleFile, kSessionModuleEntry);
    return reported(context, loaded, "session");
}

HostResult<const DesktopModule*> desktopModule(const CommandContext& context) {
    static const LoadedModule<DesktopModule> loaded =
        loadModule(&widgetkit_desktop_module, kDesktopModuleFile, kDesktopModuleEntry);
    return reported(context, loaded, "desktop");
}

}  // namespace widgetkit
