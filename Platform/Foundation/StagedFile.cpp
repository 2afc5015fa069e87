#include "Foundation/StagedFile.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include "Foundation/FileDescriptor.h"
#include "Foundation/WriteAll.h"

namespace foundation {
namespace {

// How many names are tried before giving up, should each one be taken.
constexpr unsigned kNameAttempts = 16;

std::error_code lastError() {
    return {errno, std::generic_category()};
}

std::error_code fsyncRetrying(int descriptor) {
    int result = 0;
    do {
        result = ::fsync(descriptor);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? std::error_code() : lastError();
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
        for (std::size_t i = 0; i < random.size(); ++i) {
            random[i] = static_cast<unsigned char>(mixed >> (8 * i));
        }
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

// Runs produce into the descriptor and flushes what it wrote to disk. The sink stops at the first
// failed write and keeps answering false, so a producer that writes on regardless loses nothing
// silently.
std::error_code writeContent(int descriptor, const ContentProducer& produce) {
    std::error_code writeError;
    const ByteSink sink = [descriptor, &writeError](std::span<const unsigned char> bytes) {
        if (!writeError) writeError = writeAll(descriptor, bytes);
        return !writeError;
    };
    const bool produced = produce(sink);
    if (writeError) return writeError;
    if (!produced) return std::make_error_code(std::errc::operation_canceled);
    return fsyncRetrying(descriptor);
}

// Copies a file's whole content, from its start, into a sink; a failed read's errno goes to `error`.
bool copyFile(int descriptor, const ByteSink& sink, std::error_code& error) {
    std::vector<unsigned char> buffer(std::size_t{64} * 1024);
    off_t offset = 0;
    while (true) {
        const ssize_t count = ::pread(descriptor, buffer.data(), buffer.size(), offset);
        if (count < 0) {
            if (errno == EINTR) continue;
            error = lastError();
            return false;
        }
        if (count == 0) return true;
        if (!sink(std::span(buffer.data(), static_cast<std::size_t>(count)))) return false;
        offset += count;
    }
}

// Gives a finished unnamed file (O_TMPFILE) a temporary name in `folder`, for the rename.
// /proc/self/fd lets an unprivileged process link it (AT_EMPTY_PATH needs a capability).
std::optional<std::filesystem::path> linkUnnamedFile(int descriptor, const std::filesystem::path& folder,
                                                     const std::filesystem::path& target) {
    const std::string procPath = "/proc/self/fd/" + std::to_string(descriptor);
    for (unsigned attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::filesystem::path temporary = folder / temporaryName(target, attempt);
        if (::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            return temporary;
        }
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

StagedFile::StagedFile(std::filesystem::path target, std::filesystem::path folder,
                       std::filesystem::path temporary)
    : target_(std::move(target)), folder_(std::move(folder)), temporary_(std::move(temporary)) {}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : target_(std::move(other.target_)),
      folder_(std::move(other.folder_)),
      temporary_(std::exchange(other.temporary_, {})) {}

StagedFile::~StagedFile() {
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

std::optional<StagedFile> StagedFile::stage(const std::filesystem::path& target, std::string_view bytes,
                                            std::error_code& error) {
    return stage(
        target,
        [bytes](const ByteSink& sink) {
            return sink(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
        },
        error);
}

std::optional<StagedFile> StagedFile::stage(const std::filesystem::path& target,
                                            const ContentProducer& produce, std::error_code& error) {
    error.clear();
    if (target.filename().empty()) {
        // No name to write: nothing at all, or a folder ("dir/").
        error = std::make_error_code(target.empty() ? std::errc::no_such_file_or_directory
                                                    : std::errc::is_a_directory);
        return std::nullopt;
    }
    std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");

    // 1. Write into a file with no name. Read access too, for the copy in step 3.
    const FileDescriptor unnamed = FileDescriptor::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
    const ContentProducer* content = &produce;
    ContentProducer copy;
    std::error_code readError;
    if (unnamed.valid()) {
        // A write error would recur with a named file: it is the answer.
        error = writeContent(unnamed.get(), produce);
        if (error) return std::nullopt;
        // 2. Name it for the rename.
        if (std::optional<std::filesystem::path> temporary = linkUnnamedFile(unnamed.get(), folder, target)) {
            return StagedFile(target, std::move(folder), std::move(*temporary));
        }
        // 3. It cannot be named (no /proc, a name too long, ...): its content goes to a named file.
        copy = [&unnamed, &readError](const ByteSink& sink) {
            return copyFile(unnamed.get(), sink, readError);
        };
        content = &copy;
    }
    // The named file's failure is the one to report: the unnamed one may just be unsupported.
    for (unsigned attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::filesystem::path temporary = folder / temporaryName(target, attempt);
        FileDescriptor file = FileDescriptor::open(
            temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (!file.valid()) {
            error = lastError();
            if (error == std::errc::file_exists) continue;
            return std::nullopt;
        }
        // Made now, so that the name goes again on every way out below, an exception included.
        StagedFile staged(target, std::move(folder), std::move(temporary));
        error = writeContent(file.get(), *content);
        if (readError) error = readError;
        if (!error) error = file.close();
        if (error) return std::nullopt;
        return staged;
    }
    return std::nullopt;
}

std::error_code StagedFile::commit() {
    const std::filesystem::path temporary = std::exchange(temporary_, {});
    if (::rename(temporary.c_str(), target_.c_str()) == 0) return {};
    const std::error_code error = lastError();
    ::unlink(temporary.c_str());
    return error;
}

void syncFolder(const std::filesystem::path& folder) {
    const FileDescriptor directory = FileDescriptor::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory.valid()) static_cast<void>(fsyncRetrying(directory.get()));
}

}  // namespace foundation
