#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "Foundation/LoadableModule.h"

namespace testing {

// Copies the modules `program` loads on demand to where a copy of it in `copyFolder` looks for them,
// readable by every user.
inline void copyProgramModules(const std::filesystem::path& program,
                               const std::filesystem::path& copyFolder) {
    const std::string name = program.filename().string();
    const std::filesystem::path from = foundation::moduleFolder(program.parent_path(), name);
    const std::filesystem::path to = foundation::moduleFolder(copyFolder, name);
    std::error_code error;
    std::filesystem::create_directories(to, error);
    std::filesystem::copy(
        from, to,
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing, error);
    for (std::filesystem::path folder = to; folder != copyFolder.parent_path() && folder.has_relative_path();
         folder = folder.parent_path()) {
        ::chmod(folder.c_str(), 0755);
    }
    for (const auto& entry : std::filesystem::directory_iterator(to, error))
        ::chmod(entry.path().c_str(), 0644);
}

}  // namespace testing
