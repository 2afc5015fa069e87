#pragma once

#include <filesystem>
#include <optional>

namespace foundation {

// A symbolic link that the rule of protected links forbids following: it sits in a sticky,
// world-writable folder (such as /tmp) and belongs neither to the follower nor to the folder's owner.
// The kernel applies this rule when fs.protected_symlinks is on; a program that writes where the user
// names applies it itself, so that a link another user planted cannot send it into the user's files.
struct ForbiddenLink {
    std::filesystem::path link;  // the link as reached, with the links before it resolved
};

// The first forbidden link on the way to `path`, following every link the system would (the last
// component included; pass the parent folder for a file that is replaced, not written through).
// Relative paths start at the working folder. Components that do not exist end the walk: there is
// nothing more to follow. Absent when every link on the way may be followed.
std::optional<ForbiddenLink> forbiddenLinkOnPath(const std::filesystem::path& path);

}  // namespace foundation
