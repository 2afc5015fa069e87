#pragma once

#include <filesystem>
#include <optional>

namespace ui {

enum class OutputFormat { png, svg, pdf };

// The format named by a file's extension (".png", ".svg", ".pdf", in any letter case).
std::optional<OutputFormat> outputFormatForPath(const std::filesystem::path& path);

}  // namespace ui
