#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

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

// Replaces the file at path with bytes in one step: a reader sees the old or the new content whole,
// never a part. The bytes go to a uniquely named temporary file in the same folder (created
// exclusively, mode 0644 less the umask), are flushed to disk and renamed over the target; the folder
// is then flushed too. On any failure the temporary file is removed, the target is left exactly as it
// was, and the answer is false. A symbolic link at the path is replaced, not written through.
bool writeAtomically(const std::filesystem::path& path, std::string_view bytes);

// Creates the folder and every missing folder above it with default permissions (0777 less the
// umask). True when the folder exists afterwards; an existing folder is no failure.
bool createDirectories(const std::filesystem::path& path);

}  // namespace foundation
