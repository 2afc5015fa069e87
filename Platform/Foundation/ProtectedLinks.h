#pragma once

#include <filesystem>
#include <optional>
#include <system_error>
#include <type_traits>

#include <sys/stat.h>

namespace foundation {

// A symbolic link that the rule of protected links forbids following: it sits in a sticky,
// world-writable folder (such as /tmp) and belongs neither to the follower nor to the folder's owner.
// The kernel applies this rule when fs.protected_symlinks is on; a program that writes where the user
// names applies it itself, so that a link another user planted cannot send it into the user's files.
struct ForbiddenLink {
    std::filesystem::path link;  // the link as reached, with the links before it resolved
};

// The rule itself, on what fstat says of the folder holding the link and of the link: whether this
// process (its effective user) may follow it.
bool mayFollowLink(const struct stat& folder, const struct stat& link);

// The reason a walk that meets a forbidden link gives up: a code of protectedLinkCategory(), equal to
// std::errc::permission_denied (what the kernel answers under the same rule).
enum class ProtectedLinkError : int {
    forbidden = 1,
};
const std::error_category& protectedLinkCategory();
std::error_code make_error_code(ProtectedLinkError error);

}  // namespace foundation

template <>
struct std::is_error_code_enum<foundation::ProtectedLinkError> : std::true_type {};

namespace foundation {

// The first forbidden link on the way to `path`, following every link the system would (the last
// component included; pass the parent folder for a file that is replaced, not written through).
// Relative paths start at the working folder. Components that do not exist end the walk: there is
// nothing more to follow. Absent when every link on the way may be followed. An answer for now only:
// a writer opens its folder with OpenedFolder, which applies the same rule to what it opens.
std::optional<ForbiddenLink> forbiddenLinkOnPath(const std::filesystem::path& path);

}  // namespace foundation
