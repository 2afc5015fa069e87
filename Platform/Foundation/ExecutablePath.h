#pragma once

#include <filesystem>
#include <optional>

namespace foundation {

// This process's executable, from /proc/self/exe; absent when the kernel does not say.
std::optional<std::filesystem::path> executablePath();
std::optional<std::filesystem::path> executableFolder();

}  // namespace foundation
