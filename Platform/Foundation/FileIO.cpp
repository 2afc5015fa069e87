#include "Foundation/FileIO.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Foundation/FileDescriptor.h"
#include "Foundation/StagedFile.h"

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
static_assert(kMaximumWholeFileSize == std::size_t{1024} * 1024, "the message names the limit");

// The errno of the call that just failed.
std::error_code lastError() {
    return {errno, std::generic_category()};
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
    const FileDescriptor file = FileDescriptor::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (!file.valid()) {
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

// Puts staged content in place and makes the rename durable.
bool replaceWithStaged(std::optional<StagedFile> staged, std::error_code& error) {
    if (!staged) return false;
    error = staged->commit();
    if (error) return false;
    // Failing to flush the folder, the new content is in place all the same: the write counts as done.
    staged->folder().sync();
    return true;
}

}  // namespace

bool writeAtomically(const std::filesystem::path& path, std::string_view bytes) {
    std::error_code error;
    return writeAtomically(path, bytes, error);
}

bool writeAtomically(const std::filesystem::path& path, std::string_view bytes, std::error_code& error) {
    return replaceWithStaged(StagedFile::stage(path, bytes, error), error);
}

bool writeAtomically(const std::filesystem::path& path, const ContentProducer& produce) {
    std::error_code error;
    return writeAtomically(path, produce, error);
}

bool writeAtomically(const std::filesystem::path& path, const ContentProducer& produce,
                     std::error_code& error) {
    return replaceWithStaged(StagedFile::stage(path, produce, error), error);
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
