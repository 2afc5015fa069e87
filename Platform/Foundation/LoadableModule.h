#pragma once

// The running program's own files and the modules it loads on demand. Code that only some commands
// need (drawing, desktop windows) lives in modules, so that the commands which never use it do not
// pay for loading its libraries.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

// This process's executable, from /proc/self/exe; absent when the kernel does not say.
std::optional<std::filesystem::path> executablePath();
std::optional<std::filesystem::path> executableFolder();

// Where a program keeps its modules: <prefix>/lib/<program> for <prefix>/bin/<program>; in a build
// tree, <build>/lib/<program> for <build>/<folder>/<program>.
std::filesystem::path moduleFolder(const std::filesystem::path& executableFolder,
                                   std::string_view programName);
// The same for this executable; absent when its location is unknown.
std::optional<std::filesystem::path> moduleFolderOfThisExecutable();

// A symbol of a module: its address, or why there is none (the loader's own words).
struct ModuleSymbol {
    void* address = nullptr;
    std::string failure;
};

// Opens `fileName` in this executable's module folder (once; a module stays for the process's life)
// and looks up `symbol` in it. The module's own symbols stay private to it.
ModuleSymbol moduleSymbol(std::string_view fileName, const char* symbol);

}  // namespace foundation
