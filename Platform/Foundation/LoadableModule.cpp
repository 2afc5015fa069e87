#include "Foundation/LoadableModule.h"

#include <mutex>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>

#include "Foundation/FileDescriptor.h"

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

namespace {

// Set once, the first time either is asked for; a module folder is one fact of the process's life.
struct ModuleFolderChoice {
    std::once_flag chosen;
    FileDescriptor folder;
    // Where it was opened, for messages; absent for an adopted one.
    std::optional<std::filesystem::path> named;
};

ModuleFolderChoice& moduleFolderChoice() {
    static ModuleFolderChoice choice;
    return choice;
}

std::filesystem::path descriptorPath(int descriptor) {
    return std::filesystem::path("/proc/self/fd") / std::to_string(descriptor);
}

}  // namespace

std::optional<std::filesystem::path> openedModuleFolder() {
    ModuleFolderChoice& choice = moduleFolderChoice();
    std::call_once(choice.chosen, [&choice] {
        choice.named = moduleFolderOfThisExecutable();
        if (choice.named) {
            choice.folder = FileDescriptor::open(choice.named->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        }
    });
    if (!choice.folder.valid()) return std::nullopt;
    return descriptorPath(choice.folder.get());
}

bool adoptModuleFolder(int descriptor) {
    bool adopted = false;
    ModuleFolderChoice& choice = moduleFolderChoice();
    std::call_once(choice.chosen, [&] {
        choice.folder = FileDescriptor(descriptor);
        adopted = true;
    });
    return adopted;
}

ModuleSymbol moduleSymbol(std::string_view fileName, const char* symbol) {
    const auto opened = openedModuleFolder();
    // A folder that could not be opened is named in the loader's failure.
    const auto& named = moduleFolderChoice().named;
    if (!opened && !named) return {nullptr, "the executable's module folder is unknown"};
    const std::filesystem::path path = opened.value_or(*named) / std::filesystem::path(fileName);
    // RTLD_NOW: a module with a missing library fails here, not at its first call; RTLD_LOCAL: its
    // symbols do not stand in for anyone else's.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* reason = ::dlerror();
        std::string failure = reason != nullptr ? reason : "cannot load " + path.string();
        // The descriptor's path means little to the user: the folder's own name instead.
        if (opened && named) {
            if (const std::size_t at = failure.find(opened->string()); at != std::string::npos) {
                failure.replace(at, opened->string().size(), named->string());
            }
        }
        return {nullptr, failure};
    }
    ::dlerror();
    void* address = ::dlsym(module, symbol);
    if (address == nullptr) return {nullptr, path.string() + " has no " + symbol};
    return {address, {}};
}

}  // namespace foundation
