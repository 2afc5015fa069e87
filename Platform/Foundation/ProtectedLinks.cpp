#include "Foundation/ProtectedLinks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <system_error>

namespace foundation {
namespace {

// As many links as the system follows on one path before it gives up with ELOOP.
constexpr int kMaximumLinksFollowed = 40;

bool isStickyAndWorldWritable(const struct stat& folder) {
    return (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
}

}  // namespace

std::optional<ForbiddenLink> forbiddenLinkOnPath(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) return std::nullopt;

    // The folder reached so far, free of links, and the components still to walk.
    std::filesystem::path reached = "/";
    const std::filesystem::path start = absolute.relative_path();
    std::deque<std::filesystem::path> remaining(start.begin(), start.end());
    int linksFollowed = 0;
    while (!remaining.empty()) {
        const std::filesystem::path component = remaining.front();
        remaining.pop_front();
        if (component.empty() || component == ".") continue;
        if (component == "..") {
            reached = reached.parent_path();
            continue;
        }
        const std::filesystem::path candidate = reached / component;
        struct stat entry {};
        if (::lstat(candidate.c_str(), &entry) != 0) return std::nullopt;
        if (!S_ISLNK(entry.st_mode)) {
            reached = candidate;
            continue;
        }
        struct stat folder {};
        if (::stat(reached.c_str(), &folder) != 0) return std::nullopt;
        if (isStickyAndWorldWritable(folder) && entry.st_uid != ::geteuid() &&
            entry.st_uid != folder.st_uid) {
            return ForbiddenLink{candidate};
        }
        if (++linksFollowed > kMaximumLinksFollowed) return std::nullopt;  // the system refuses it anyway
        const std::filesystem::path target = std::filesystem::read_symlink(candidate, error);
        if (error) return std::nullopt;
        if (target.is_absolute()) reached = "/";
        const std::filesystem::path relative = target.relative_path();
        remaining.insert(remaining.begin(), relative.begin(), relative.end());
    }
    return std::nullopt;
}

}  // namespace foundation
