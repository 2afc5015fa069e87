#include "Foundation/ProtectedLinks.h"

#include <string>
#include <variant>

#include <unistd.h>

#include "Foundation/OpenedFolder.h"

namespace foundation {
namespace {

bool isStickyAndWorldWritable(const struct stat& folder) {
    return (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
}

class ProtectedLinkCategory final : public std::error_category {
  public:
    [[nodiscard]] const char* name() const noexcept override { return "foundation.protected-links"; }
    [[nodiscard]] std::string message(int /*condition*/) const override {
        return "a symbolic link another user owns, in a folder anyone may write to";
    }
    [[nodiscard]] std::error_condition default_error_condition(int /*condition*/) const noexcept override {
        return std::errc::permission_denied;
    }
};

}  // namespace

bool mayFollowLink(const struct stat& folder, const struct stat& link) {
    return !isStickyAndWorldWritable(folder) || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

const std::error_category& protectedLinkCategory() {
    static const ProtectedLinkCategory category;
    return category;
}

std::error_code make_error_code(ProtectedLinkError error) {
    return {static_cast<int>(error), protectedLinkCategory()};
}

std::optional<ForbiddenLink> forbiddenLinkOnPath(const std::filesystem::path& path) {
    // The same walk a writer makes, without making anything: any other failure (a missing or
    // unreadable component, a file, a loop) ends it with nothing forbidden met.
    const OpenedFolder::Result opened = OpenedFolder::open(path);
    const auto* failure = std::get_if<FolderOpenFailure>(&opened);
    if (failure == nullptr || failure->error != ProtectedLinkError::forbidden) return std::nullopt;
    return ForbiddenLink{failure->link};
}

}  // namespace foundation
