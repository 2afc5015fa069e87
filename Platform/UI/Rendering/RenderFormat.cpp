#include "UI/RenderFormat.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace ui {

std::optional<OutputFormat> outputFormatForPath(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".png") return OutputFormat::png;
    if (extension == ".svg") return OutputFormat::svg;
    if (extension == ".pdf") return OutputFormat::pdf;
    return std::nullopt;
}

}  // namespace ui
