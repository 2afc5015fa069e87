#include "Foundation/FileIO.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace foundation {
namespace {

class FileErrorCategory final : public std::error_category {
  public:
    [[nodiscard]] const char* name() const noexcept override { return "foundation.file"; }
    [[nodiscard]] std::string message(int condition) const override {
        switch (static_cast<FileError>(condition)) {
            case FileError::namedPipe:
                return "a named pipe, not a regular file";
            case FileError::device:
                return "a device, not a regular file";
            case FileError::socket:
                return "a socket, not a regular file";
            case FileError::notRegularFile:
                return "not a regular file";
            case FileError::tooLarge:
                return "larger than 1 MiB";
        }
        return "unknown file error";
    }
    // A file over the limit also compares equal to std::errc::file_too_large.
    [[nodiscard]] std::error_condition default_error_condition(int condition) const noexcept override {
        if (static_cast<FileError>(condition) == FileError::tooLarge) return std::errc::file_too_large;
        return {condition, *this};
    }
};
static_assert(kMaximumWholeFileSize == 1024 * 1024, "the message names the limit");

// The errno of the call that just failed.
std::error_code lastError() {
    return {errno, std::generic_category()};
}

// Closes a descriptor on every path out of a function.
class FileDescriptor {
  public:
    explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    [[nodiscard]] int get() const { return descriptor_; }
    // Closes now and reports the result: for a written file, close can be where an error shows.
    bool close() {
        const int descriptor = descriptor_;
        descriptor_ = -1;
        return ::close(descriptor) == 0;
    }

  private:
    int descriptor_;
};

int openRetrying(const char* path, int flags, mode_t mode = 0) {
    int descriptor = -1;
    do {
        descriptor = ::open(path, flags, mode);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

bool writeAll(int descriptor, std::string_view bytes, std::error_code& error) {
    const char* data = bytes.data();
    std::size_t remaining = bytes.size();
    while (remaining > 0) {
        const ssize_t written = ::write(descriptor, data, remaining);
        if (written < 0) {
            if (errno == EINTR) continue;
            error = lastError();
            return false;
        }
        data += written;
        remaining -= static_cast<std::size_t>(written);
    }
    return true;
}

bool fsyncRetrying(int descriptor, std::error_code& error) {
    int result = 0;
    do {
        result = ::fsync(descriptor);
    } while (result != 0 && errno == EINTR);
    if (result != 0) error = lastError();
    return result == 0;
}

// A name for the temporary file beside the target: hidden, derived from the target's name, with a
// random suffix so that concurrent writers (threads or processes) never pick the same one.
std::string temporaryName(const std::filesystem::path& target, unsigned attempt) {
    std::array<unsigned char, 8> random{};
    if (::getrandom(random.data(), random.size(), GRND_NONBLOCK) != static_cast<ssize_t>(random.size())) {
        // No entropy yet (early boot): the clock, the process and the attempt still separate writers.
        const auto ticks =
            static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        const std::uint64_t mixed = ticks ^ (static_cast<std::uint64_t>(::getpid()) << 32U) ^ attempt;
        for (std::size_t i = 0; i < random.size(); ++i)
            random[i] = static_cast<unsigned char>(mixed >> (8 * i));
    }
    std::array<char, 17> hex{};
    for (std::size_t i = 0; i < random.size(); ++i) {
        std::snprintf(&hex[2 * i], 3, "%02x", random[i]);
    }
    // Appended piece by piece: GCC 12 at -O3 misreads the chained operator+ as an overlapping copy.
    const std::string base = target.filename().string();
    std::string name;
    name.reserve(base.size() + 22);
    name.append(".").append(base).append(".").append(hex.data(), 16).append(".tmp");
    return name;
}

// Reads the size fstat reported and no more: no second read is spent confirming the end. Content
// added meanwhile is left out (the first `size` bytes are as good a snapshot as any); a file that
// shrank ends early at its new end.
std::optional<std::string> readReportedSize(int descriptor, std::size_t size, std::error_code& error) {
    std::string bytes(size, '\0');
    std::size_t total = 0;
    while (total < size) {
        const ssize_t count = ::read(descriptor, bytes.data() + total, size - total);
        if (count < 0) {
            if (errno == EINTR) continue;
            error = lastError();
            return std::nullopt;
        }
        if (count == 0) break;
        total += static_cast<std::size_t>(count);
    }
    bytes.resize(total);
    return bytes;
}

// For a file that reports no size: empty, or generated as it is read (/proc, /sys). Read until the
// end, in growing steps, but never more than one byte over the limit, which then makes it absent.
std::optional<std::string> readToEnd(int descriptor, std::error_code& error) {
    const std::size_t limit = kMaximumWholeFileSize + 1;
    std::string bytes(std::min(std::size_t{4096}, limit), '\0');
    std::size_t total = 0;
    while (true) {
        if (total == bytes.size()) {
            if (bytes.size() >= limit) break;
            bytes.resize(std::min(bytes.size() * 2, limit));
        }
        const ssize_t count = ::read(descriptor, bytes.data() + total, bytes.size() - total);
        if (count < 0) {
            if (errno == EINTR) continue;
            error = lastError();
            return std::nullopt;
        }
        if (count == 0) break;
        total += static_cast<std::size_t>(count);
    }
    if (total > kMaximumWholeFileSize) {
        error = FileError::tooLarge;
        return std::nullopt;
    }
    bytes.resize(total);
    return bytes;
}

// Why a file that is no regular file cannot be read, by its kind.
std::error_code notRegularFile(mode_t mode) {
    if (S_ISDIR(mode)) return {EISDIR, std::generic_category()};
    if (S_ISFIFO(mode)) return FileError::namedPipe;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return FileError::device;
    if (S_ISSOCK(mode)) return FileError::socket;
    return FileError::notRegularFile;
}

}  // namespace

const std::error_category& fileErrorCategory() {
    static const FileErrorCategory category;
    return category;
}

std::error_code make_error_code(FileError error) {
    return {static_cast<int>(error), fileErrorCategory()};
}

std::optional<std::string> readWholeFile(const std::filesystem::path& path) {
    std::error_code error;
    return readWholeFile(path.c_str(), error);
}

std::optional<std::string> readWholeFile(const char* path) {
    std::error_code error;
    return readWholeFile(path, error);
}

std::optional<std::string> readWholeFile(const std::filesystem::path& path, std::error_code& error) {
    return readWholeFile(path.c_str(), error);
}

std::optional<std::string> readWholeFile(const char* path, std::error_code& error) {
    error.clear();
    // O_NONBLOCK: opening a FIFO must not wait for a writer. The file type is checked on the open
    // descriptor, so a swap of the path between check and read cannot slip a FIFO or device in.
    FileDescriptor file(openRetrying(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) {
        error = lastError();
        // A socket cannot be opened at all (ENXIO, "No such device or address"): name it instead.
        struct stat status {};
        if (error == std::errc::no_such_device_or_address && ::stat(path, &status) == 0 &&
            S_ISSOCK(status.st_mode)) {
            error = FileError::socket;
        }
        return std::nullopt;
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        error = lastError();
        return std::nullopt;
    }
    if (!S_ISREG(status.st_mode)) {
        error = notRegularFile(status.st_mode);
        return std::nullopt;
    }
    if (status.st_size < 0 || static_cast<std::uintmax_t>(status.st_size) > kMaximumWholeFileSize) {
        error = FileError::tooLarge;
        return std::nullopt;
    }
    const auto size = static_cast<std::size_t>(status.st_size);
    return size > 0 ? readReportedSize(file.get(), size, error) : readToEnd(file.get(), error);
}

namespace {

// Gives a finished unnamed file (O_TMPFILE) a temporary name in `folder`, for the rename.
// /proc/self/fd lets an unprivileged process link it (AT_EMPTY_PATH needs a capability).
std::optional<std::filesystem::path> linkUnnamedFile(int descriptor, const std::filesystem::path& folder,
                                                     const std::filesystem::path& path,
                                                     std::error_code& error) {
    const std::string procPath = "/proc/self/fd/" + std::to_string(descriptor);
    for (unsigned attempt = 0; attempt < 16; ++attempt) {
        std::filesystem::path temporary = folder / temporaryName(path, attempt);
        if (::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return temporary;
        error = lastError();
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

// The content goes into a file with no name while it is written and synced, so a writer killed
// then leaves nothing behind; it is named only for the instant before the rename. The caller
// falls back to a named temporary file where the file system or /proc does not allow this.
std::optional<std::filesystem::path> writeUnnamedTemporary(const std::filesystem::path& folder,
                                                           const std::filesystem::path& path,
                                                           std::string_view bytes, bool& failed,
                                                           std::error_code& error) {
    FileDescriptor file(openRetrying(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644));
    if (file.get() < 0) {
        error = lastError();
        return std::nullopt;
    }
    if (!writeAll(file.get(), bytes, error) || !fsyncRetrying(file.get(), error)) {
        failed = true;  // a write error would recur with a named file too
        return std::nullopt;
    }
    return linkUnnamedFile(file.get(), folder, path, error);
}

// A temporary file created by name, written whole and synced.
std::optional<std::filesystem::path> writeNamedTemporary(const std::filesystem::path& folder,
                                                         const std::filesystem::path& path,
                                                         std::string_view bytes, std::error_code& error) {
    std::filesystem::path temporary;
    int descriptor = -1;
    for (unsigned attempt = 0; attempt < 16 && descriptor < 0; ++attempt) {
        temporary = folder / temporaryName(path, attempt);
        descriptor =
            openRetrying(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (descriptor < 0) {
            error = lastError();
            if (errno != EEXIST) return std::nullopt;
        }
    }
    if (descriptor < 0) return std::nullopt;
    FileDescriptor file(descriptor);
    bool written = writeAll(file.get(), bytes, error) && fsyncRetrying(file.get(), error);
    if (written && !file.close()) {
        error = lastError();
        written = false;
    }
    if (!written) {
        ::unlink(temporary.c_str());
        return std::nullopt;
    }
    return temporary;
}

}  // namespace

bool writeAtomically(const std::filesystem::path& path, std::string_view bytes) {
    std::error_code error;
    return writeAtomically(path, bytes, error);
}

bool writeAtomically(const std::filesystem::path& path, std::string_view bytes, std::error_code& error) {
    error.clear();
    if (path.filename().empty()) {
        // No name to write: nothing at all, or a folder ("dir/").
        error = std::make_error_code(path.empty() ? std::errc::no_such_file_or_directory
                                                  : std::errc::is_a_directory);
        return false;
    }
    const std::filesystem::path folder =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");

    bool failed = false;
    std::optional<std::filesystem::path> temporary =
        writeUnnamedTemporary(folder, path, bytes, failed, error);
    if (!temporary && !failed) {
        // The named file's failure is the one to report: the unnamed one may just be unsupported.
        error.clear();
        temporary = writeNamedTemporary(folder, path, bytes, error);
    }
    if (!temporary) return false;
    if (::rename(temporary->c_str(), path.c_str()) != 0) {
        error = lastError();
        ::unlink(temporary->c_str());
        return false;
    }
    error.clear();
    // The rename is durable only once the folder's entry is on disk. Failing that, the new content
    // is in place all the same, so the write still counts as done.
    FileDescriptor directory(openRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::error_code ignored;
    if (directory.get() >= 0) fsyncRetrying(directory.get(), ignored);
    return true;
}

bool createDirectories(const std::filesystem::path& path) {
    std::error_code error;
    return createDirectories(path, error);
}

bool createDirectories(const std::filesystem::path& path, std::error_code& error) {
    error.clear();
    if (path.empty()) {
        error = std::make_error_code(std::errc::no_such_file_or_directory);
        return false;
    }
    std::filesystem::create_directories(path, error);
    if (error) return false;
    // create_directories reports no error for an existing folder; confirm it is one.
    if (std::filesystem::is_directory(path, error)) return true;
    if (!error) error = std::make_error_code(std::errc::file_exists);
    return false;
}

}  // namespace foundation
