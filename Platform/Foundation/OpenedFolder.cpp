#include "Foundation/OpenedFolder.h"

#include <array>
#include <cerrno>
#include <climits>
#include <deque>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Foundation/ProtectedLinks.h"

namespace foundation {
namespace {

// As many links as the system follows on one path before it gives up with ELOOP.
constexpr int kMaximumLinksFollowed = 40;
// How often a missing component is made and looked up again, should another process keep removing it.
constexpr int kMaximumLookups = 16;

std::error_code lastError() {
    return {errno, std::generic_category()};
}

FolderOpenFailure failure(std::error_code error) {
    return FolderOpenFailure{error, {}};
}

FolderOpenFailure failure(std::errc error) {
    return failure(std::make_error_code(error));
}

FileDescriptor openAt(int folder, const char* name, int flags, mode_t mode = 0) {
    int descriptor = -1;
    do {
        descriptor = ::openat(folder, name, flags, mode);
    } while (descriptor < 0 && errno == EINTR);
    return FileDescriptor(descriptor);
}

// What the link held open (O_PATH | O_NOFOLLOW) points to; absent with errno set.
std::optional<std::filesystem::path> linkTarget(int link) {
    std::array<char, PATH_MAX + 1> buffer{};
    const ssize_t length = ::readlinkat(link, "", buffer.data(), buffer.size());
    if (length < 0) return std::nullopt;
    if (static_cast<std::size_t>(length) >= buffer.size()) {
        errno = ENAMETOOLONG;
        return std::nullopt;
    }
    return std::filesystem::path(std::string(buffer.data(), static_cast<std::size_t>(length)));
}

// A component still to walk, and whether the path itself names it (not only a link's target).
struct Step {
    std::filesystem::path name;
    bool named;
};

constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

}  // namespace

OpenedFolder::OpenedFolder(FileDescriptor descriptor, std::filesystem::path path)
    : descriptor_(std::make_shared<const FileDescriptor>(std::move(descriptor))), path_(std::move(path)) {}

OpenedFolder::Result OpenedFolder::open(const std::filesystem::path& path, MissingFolders missing) {
    if (path.empty()) return failure(std::errc::no_such_file_or_directory);
    const bool absolute = path.is_absolute();
    FileDescriptor folder = FileDescriptor::open(absolute ? "/" : ".", kFolderFlags);
    if (!folder.valid()) return failure(lastError());
    // The folder reached so far as a path free of links: only to name a refused link.
    std::filesystem::path reached = "/";
    if (!absolute) {
        std::error_code error;
        reached = std::filesystem::current_path(error);
        if (error) reached = ".";
    }
    std::deque<Step> remaining;
    for (const std::filesystem::path& component : absolute ? path.relative_path() : path) {
        remaining.push_back({component, true});
    }
    int linksFollowed = 0;
    int lookups = 0;
    while (!remaining.empty()) {
        const Step step = remaining.front();
        if (step.name.empty() || step.name == ".") {
            remaining.pop_front();
            continue;
        }
        if (step.name == "..") {
            FileDescriptor parent = openAt(folder.get(), "..", kFolderFlags);
            if (!parent.valid()) return failure(lastError());
            folder = std::move(parent);
            reached = reached.parent_path();
            remaining.pop_front();
            continue;
        }
        // 1. The entry itself, whatever it is: a link is opened as the link, not followed.
        FileDescriptor entry = openAt(folder.get(), step.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (!entry.valid()) {
            const std::error_code error = lastError();
            if (error != std::errc::no_such_file_or_directory || missing == MissingFolders::fail ||
                !step.named || ++lookups > kMaximumLookups) {
                return failure(error);
            }
            // Made, then opened as any other component: what another process put there meanwhile (a
            // link, a file) is met as it is.
            if (::mkdirat(folder.get(), step.name.c_str(), 0777) != 0 && errno != EEXIST) {
                return failure(lastError());
            }
            continue;
        }
        struct stat status {};
        if (::fstat(entry.get(), &status) != 0) return failure(lastError());
        remaining.pop_front();
        if (S_ISDIR(status.st_mode)) {
            folder = std::move(entry);
            reached /= step.name;
            continue;
        }
        if (!S_ISLNK(status.st_mode)) return failure(std::errc::not_a_directory);

        // 2. A link: the rule on the folder that holds it and the link as opened, then its target,
        //    read from the same link, walked from that folder (or from / for an absolute one).
        struct stat holder {};
        if (::fstat(folder.get(), &holder) != 0) return failure(lastError());
        if (!mayFollowLink(holder, status)) {
            return FolderOpenFailure{make_error_code(ProtectedLinkError::forbidden), reached / step.name};
        }
        if (++linksFollowed > kMaximumLinksFollowed) return failure(std::errc::too_many_symbolic_link_levels);
        const std::optional<std::filesystem::path> target = linkTarget(entry.get());
        if (!target) return failure(lastError());
        if (target->is_absolute()) {
            folder = FileDescriptor::open("/", kFolderFlags);
            if (!folder.valid()) return failure(lastError());
            reached = "/";
        }
        std::deque<Step> followed;
        for (const std::filesystem::path& component : target->relative_path()) {
            followed.push_back({component, false});
        }
        remaining.insert(remaining.begin(), followed.begin(), followed.end());
    }
    return OpenedFolder(std::move(folder), path);
}

FileDescriptor OpenedFolder::openFile(const char* name, int flags, mode_t mode) const {
    return openAt(descriptor(), name, flags, mode);
}

void OpenedFolder::sync() const {
    const FileDescriptor readable = openAt(descriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (!readable.valid()) return;
    while (::fsync(readable.get()) != 0 && errno == EINTR) {
    }
}

}  // namespace foundation
