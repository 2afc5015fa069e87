#pragma once

// The running program's own files and the modules it loads on demand. Code that only some commands
// need (drawing, desktop windows) lives in modules, so that the commands which never use it do not
// pay for loading its libraries.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/ExecutablePath.h"

namespace foundation {

// Where a program keeps its modules: <prefix>/lib/<program> for <prefix>/bin/<program>; in a build
// tree, <build>/lib/<program> for <build>/<folder>/<program>.
std::filesystem::path moduleFolder(const std::filesystem::path& executableFolder,
                                   std::string_view programName);
// The same for this executable; absent when its location is unknown.
std::optional<std::filesystem::path> moduleFolderOfThisExecutable();

// The folder this process loads its modules from, held open for the process's life, so that a
// program replaced while it runs (a package upgrade renames new files over the old) still finds a
// folder: at the first call, moduleFolderOfThisExecutable opened then, unless a descriptor was
// adopted before. Its "/proc/self/fd/N" path, or absent when there is none.
std::optional<std::filesystem::path> openedModuleFolder();
// The descriptor of the folder to load modules from, opened by the process that started this one
// (the executable's own location may name a file already replaced). Only before the first module
// is loaded and before openedModuleFolder is first asked; false otherwise, the descriptor untouched.
bool adoptModuleFolder(int descriptor);

// A symbol of a module: its address, or why there is none (the loader's own words).
struct ModuleSymbol {
    void* address = nullptr;
    std::string failure;
};

// Opens `fileName` in this process's module folder (once; a module stays for the process's life)
// and looks up `symbol` in it. The module's own symbols stay private to it.
ModuleSymbol moduleSymbol(std::string_view fileName, const char* symbol);

// A module's table of functions, or why there is none.
template <class Table>
struct ModuleTable {
    const Table* table = nullptr;
    std::string failure;
};

// The table a module's entry returns: `linked`, when the module's library is linked into this
// program (a weak reference to the entry, null otherwise), else the entry `entry` of the module file
// `fileName`.
template <class Table>
ModuleTable<Table> moduleTable(const Table* (*linked)(), std::string_view fileName, const char* entry) {
    if (linked != nullptr) return {linked(), {}};
    const ModuleSymbol symbol = moduleSymbol(fileName, entry);
    if (symbol.address == nullptr) return {nullptr, symbol.failure};
    // dlsym hands out functions as object pointers; POSIX guarantees the round trip.
    const Table* table = reinterpret_cast<const Table* (*)()>(symbol.address)();
    if (table == nullptr) return {nullptr, std::string(fileName) + " offers no table"};
    return {table, {}};
}

}  // namespace foundation
