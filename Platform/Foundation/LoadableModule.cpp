#include "Foundation/LoadableModule.h"

#include <dlfcn.h>

namespace foundation {

std::filesystem::path moduleFolder(const std::filesystem::path& executableFolder,
                                   std::string_view programName) {
    return (executableFolder.parent_path() / "lib" / std::filesystem::path(programName)).lexically_normal();
}

std::optional<std::filesystem::path> moduleFolderOfThisExecutable() {
    const auto executable = executablePath();
    if (!executable) return std::nullopt;
    return moduleFolder(executable->parent_path(), executable->filename().string());
}

ModuleSymbol moduleSymbol(std::string_view fileName, const char* symbol) {
    const auto folder = moduleFolderOfThisExecutable();
    if (!folder) return {nullptr, "the executable's folder is unknown"};
    const std::filesystem::path path = *folder / std::filesystem::path(fileName);
    // RTLD_NOW: a module with a missing library fails here, not at its first call; RTLD_LOCAL: its
    // symbols do not stand in for anyone else's.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* reason = ::dlerror();
        return {nullptr, reason != nullptr ? reason : "cannot load " + path.string()};
    }
    ::dlerror();
    void* address = ::dlsym(module, symbol);
    if (address == nullptr) return {nullptr, path.string() + " has no " + symbol};
    return {address, {}};
}

}  // namespace foundation
