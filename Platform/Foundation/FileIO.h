#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace foundation {

// readWholeFile's own reasons for refusing a file that opened: codes of fileErrorCategory(), so that
// `error.message()` says what was wrong ("cannot read 'x': a named pipe, not a regular file").
enum class FileError : int {
    namedPipe = 1,  // a FIFO
    device,         // a character or block device
    socket,
    notRegularFile,  // any other kind that is neither a folder nor a regular file
    tooLarge,        // more than kMaximumWholeFileSize bytes; equal to std::errc::file_too_large
};
const std::error_category& fileErrorCategory();
std::error_code make_error_code(FileError error);

}  // namespace foundation

template <>
struct std::is_error_code_enum<foundation::FileError> : std::true_type {};

namespace foundation {

// Files larger than this are treated as unreadable by readWholeFile.
inline constexpr std::size_t kMaximumWholeFileSize = std::size_t{1024} * 1024;

// The whole content of a regular file, or absent. The path may be one another program controls, so
// the read never blocks and never takes more than kMaximumWholeFileSize bytes: a FIFO, a device, a
// socket, a directory, a file larger than the limit and any error give absent at once. Symbolic links
// are followed, as an ordinary read does. The read takes the size the open file reports: a file that
// grows meanwhile gives its first that many bytes, one that shrinks gives what is left. A file that
// reports no size (empty, or generated as it is read, as in /proc) is read to its end, and is absent
// when that end lies past the limit.
std::optional<std::string> readWholeFile(const std::filesystem::path& path);
// The same for a path already in the system's form, with no std::filesystem::path built for it.
std::optional<std::string> readWholeFile(const char* path);
// The same, saying why the content is absent: `error` is the errno of the failing call (generic
// category: ENOENT, EACCES, ENAMETOOLONG, ELOOP, EIO, ...), EISDIR for a folder, or a FileError for a
// named pipe, device, socket or a file over the limit. Cleared when the content is there.
std::optional<std::string> readWholeFile(const std::filesystem::path& path, std::error_code& error);
std::optional<std::string> readWholeFile(const char* path, std::error_code& error);

// Where content goes as it is produced: called with consecutive chunks; answers false once a write
// has failed, after which the producer should give up.
using ByteSink = std::function<bool(std::span<const unsigned char>)>;
// Produces a file's whole content into the sink it is given; answers false to give up.
using ContentProducer = std::function<bool(const ByteSink&)>;

// Replaces the file at path with bytes in one step: a reader sees the old or the new content whole,
// never a part. The bytes go to a new file with no name in the same folder (O_TMPFILE; where the
// file system does not offer that, a uniquely named hidden one, created exclusively), mode 0644 less
// the umask; it is flushed to disk, named for an instant, and renamed over the target; the folder is
// then flushed too (StagedFile does the first half). A writer killed on the way leaves at most a
// hidden temporary file, and none while it writes where O_TMPFILE is available. On any failure the
// temporary file is removed, the target is left exactly as it was, and the answer is false. A
// symbolic link at the path is replaced, not written through. The folder is opened first, without the
// kernel following links (OpenedFolder), and every step names the file relative to it.
bool writeAtomically(const std::filesystem::path& path, std::string_view bytes);
// The same, with the errno of the step that failed in `error` (ENOENT or ENOTDIR for a missing
// folder, EACCES, ENOSPC, EDQUOT, EIO, EISDIR for a folder at the path or a path ending in a
// separator, ProtectedLinkError::forbidden for another user's link on the way in a shared folder,
// ...); cleared on success.
bool writeAtomically(const std::filesystem::path& path, std::string_view bytes, std::error_code& error);
// The same for content streamed by `produce` straight into the temporary file, so that it need not be
// held whole in memory. `produce` runs once. When it answers false the target is left as it was and
// `error` holds the write's errno if a write failed, else std::errc::operation_canceled. An exception
// from `produce` passes through, leaving nothing behind.
bool writeAtomically(const std::filesystem::path& path, const ContentProducer& produce);
bool writeAtomically(const std::filesystem::path& path, const ContentProducer& produce,
                     std::error_code& error);

// Creates the folder and every missing folder above it with default permissions (0777 less the
// umask). True when the folder exists afterwards; an existing folder is no failure.
bool createDirectories(const std::filesystem::path& path);
// The same, with the reason in `error` when false (ENOTDIR when something other than a folder is at
// the path or above it, EACCES, ENOENT for an empty path, ...); cleared on success.
bool createDirectories(const std::filesystem::path& path, std::error_code& error);

}  // namespace foundation
