#include "Foundation/ExecutablePath.h"

#include <system_error>

namespace foundation {

std::optional<std::filesystem::path> executablePath() {
    std::error_code error;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !executable.is_absolute()) return std::nullopt;
    return executable;
}

std::optional<std::filesystem::path> executableFolder() {
    const auto executable = executablePath();
    if (!executable) return std::nullopt;
    return executable->parent_path();
}

}  // namespace foundation
