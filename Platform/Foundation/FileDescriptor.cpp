#include "Foundation/FileDescriptor.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace foundation {

FileDescriptor FileDescriptor::open(const char* path, int flags, mode_t mode) {
    int descriptor = -1;
    do {
        descriptor = ::open(path, flags, mode);
    } while (descriptor < 0 && errno == EINTR);
    return FileDescriptor(descriptor);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        static_cast<void>(close());
        descriptor_ = other.release();
    }
    return *this;
}

FileDescriptor::~FileDescriptor() {
    static_cast<void>(close());
}

int FileDescriptor::release() noexcept {
    return std::exchange(descriptor_, -1);
}

std::error_code FileDescriptor::close() noexcept {
    const int descriptor = release();
    if (descriptor < 0 || ::close(descriptor) == 0) return {};
    return {errno, std::generic_category()};
}

}  // namespace foundation
