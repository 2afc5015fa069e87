#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace foundation {

// A file's bytes built into the program (cmake/EmbeddedFileSource.cmake writes the function), found
// through a weak reference: absent when the program was built without that file.
using EmbeddedFileFunction = const char* (*)(std::size_t* size);

inline std::optional<std::string_view> embeddedFile(EmbeddedFileFunction function) {
    if (function == nullptr) return std::nullopt;
    std::size_t size = 0;
    const char* bytes = function(&size);
    return std::string_view(bytes, size);
}

}  // namespace foundation
