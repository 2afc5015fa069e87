#pragma once

#include <system_error>

#include <sys/types.h>

namespace foundation {

// Owns one open file descriptor and closes it when dropped. Move-only: exactly one owner closes it.
// A negative descriptor is none (what a failed open returns), so `FileDescriptor(::open(...))` needs
// no check before it is made.
class FileDescriptor {
  public:
    FileDescriptor() = default;
    explicit FileDescriptor(int descriptor) noexcept : descriptor_(descriptor < 0 ? -1 : descriptor) {}
    FileDescriptor(FileDescriptor&& other) noexcept : descriptor_(other.release()) {}
    // Closes the descriptor held before taking the other's; an error of that close is lost, as in
    // the destructor: call close() first where it matters.
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();

    // open(2) of `path`, tried again when a signal interrupts it; none held when it fails, with errno
    // saying why.
    static FileDescriptor open(const char* path, int flags, mode_t mode = 0);

    [[nodiscard]] int get() const noexcept { return descriptor_; }
    [[nodiscard]] bool valid() const noexcept { return descriptor_ >= 0; }
    // Gives the descriptor up without closing it; this then holds none.
    [[nodiscard]] int release() noexcept;
    // Closes now and says how that went: for a written file, close can be where an error shows
    // (EIO, ENOSPC, EDQUOT on a network file system). Never retried, even on EINTR: Linux has
    // released the descriptor by then, and it may already be another file's. Holding none is no error.
    std::error_code close() noexcept;

  private:
    int descriptor_ = -1;
};

}  // namespace foundation
