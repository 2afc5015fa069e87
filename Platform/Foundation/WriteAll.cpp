#include "Foundation/WriteAll.h"

#include <cerrno>
#include <cstddef>

#include <unistd.h>

namespace foundation {

std::error_code writeAll(int descriptor, std::span<const unsigned char> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return {errno, std::generic_category()};
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return {};
}

std::error_code writeAll(int descriptor, std::string_view bytes) {
    // The same bytes seen as unsigned: char and unsigned char may alias each other.
    return writeAll(descriptor,
                    std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
}

}  // namespace foundation
