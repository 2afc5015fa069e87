#include "Foundation/StagedFile.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <variant>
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
std::optional<std::string> linkUnnamedFile(int descriptor, const OpenedFolder& folder,
                                           const std::filesystem::path& name) {
    const std::string procPath = "/proc/self/fd/" + std::to_string(descriptor);
    for (unsigned attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string temporary = temporaryName(name, attempt);
        if (::linkat(AT_FDCWD, procPath.c_str(), folder.descriptor(), temporary.c_str(), AT_SYMLINK_FOLLOW) ==
            0) {
            return temporary;
        }
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

// Why `name` cannot be a file's name in a folder; none when it can.
std::error_code unusableName(const std::filesystem::path& name) {
    if (name.empty()) return std::make_error_code(std::errc::no_such_file_or_directory);
    if (name.filename().empty() || name == "." || name == "..") {
        return std::make_error_code(std::errc::is_a_directory);
    }
    if (name.has_parent_path()) return std::make_error_code(std::errc::invalid_argument);
    return {};
}

}  // namespace

StagedFile::StagedFile(OpenedFolder folder, std::filesystem::path name, std::string temporary)
    : folder_(std::move(folder)), name_(std::move(name)), temporary_(std::move(temporary)) {}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : folder_(std::move(other.folder_)),
      name_(std::move(other.name_)),
      temporary_(std::exchange(other.temporary_, {})) {}

StagedFile::~StagedFile() {
    if (!temporary_.empty()) ::unlinkat(folder_.descriptor(), temporary_.c_str(), 0);
}

namespace {

ContentProducer bytesProducer(std::string_view bytes) {
    return [bytes](const ByteSink& sink) {
        return sink(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
    };
}

}  // namespace

std::optional<StagedFile> StagedFile::stage(const std::filesystem::path& target, std::string_view bytes,
                                            std::error_code& error) {
    return stage(target, bytesProducer(bytes), error);
}

std::optional<StagedFile> StagedFile::stage(const OpenedFolder& folder, const std::filesystem::path& name,
                                            std::string_view bytes, std::error_code& error) {
    return stage(folder, name, bytesProducer(bytes), error);
}

std::optional<StagedFile> StagedFile::stage(const std::filesystem::path& target,
                                            const ContentProducer& produce, std::error_code& error) {
    error.clear();
    // No name to write (nothing at all, or a folder: "dir/") fails before any folder is opened.
    if (target.filename().empty()) {
        error = std::make_error_code(target.empty() ? std::errc::no_such_file_or_directory
                                                    : std::errc::is_a_directory);
        return std::nullopt;
    }
    OpenedFolder::Result opened =
        OpenedFolder::open(target.has_parent_path() ? target.parent_path() : std::filesystem::path("."));
    if (const auto* failure = std::get_if<FolderOpenFailure>(&opened)) {
        error = failure->error;
        return std::nullopt;
    }
    return stage(std::get<OpenedFolder>(opened), target.filename(), produce, error);
}

std::optional<StagedFile> StagedFile::stage(const OpenedFolder& folder, const std::filesystem::path& name,
                                            const ContentProducer& produce, std::error_code& error) {
    error = unusableName(name);
    if (error) return std::nullopt;

    // 1. Write into a file with no name. Read access too, for the copy in step 3.
    const FileDescriptor unnamed = folder.openFile(".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
    const ContentProducer* content = &produce;
    ContentProducer copy;
    std::error_code readError;
    if (unnamed.valid()) {
        // A write error would recur with a named file: it is the answer.
        error = writeContent(unnamed.get(), produce);
        if (error) return std::nullopt;
        // 2. Name it for the rename.
        if (std::optional<std::string> temporary = linkUnnamedFile(unnamed.get(), folder, name)) {
            return StagedFile(folder, name, std::move(*temporary));
        }
        // 3. It cannot be named (no /proc, a name too long, ...): its content goes to a named file.
        copy = [&unnamed, &readError](const ByteSink& sink) {
            return copyFile(unnamed.get(), sink, readError);
        };
        content = &copy;
    }
    // The named file's failure is the one to report: the unnamed one may just be unsupported.
    for (unsigned attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string temporary = temporaryName(name, attempt);
        FileDescriptor file =
            folder.openFile(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (!file.valid()) {
            error = lastError();
            if (error == std::errc::file_exists) continue;
            return std::nullopt;
        }
        // Made now, so that the name goes again on every way out below, an exception included.
        StagedFile staged(folder, name, std::move(temporary));
        error = writeContent(file.get(), *content);
        if (readError) error = readError;
        if (!error) error = file.close();
        if (error) return std::nullopt;
        return staged;
    }
    return std::nullopt;
}

std::error_code StagedFile::commit() {
    const std::string temporary = std::exchange(temporary_, {});
    const int folder = folder_.descriptor();
    if (::renameat(folder, temporary.c_str(), folder, name_.c_str()) == 0) return {};
    const std::error_code error = lastError();
    ::unlinkat(folder, temporary.c_str(), 0);
    return error;
}

}  // namespace foundation
