#pragma once

#include <filesystem>
#include <memory>
#include <system_error>
#include <variant>

#include <sys/types.h>

#include "Foundation/FileDescriptor.h"

namespace foundation {

// Whether opening a folder makes the folders missing on the way (as `mkdir -p` would), or fails.
enum class MissingFolders { fail, make };

// Why a folder could not be opened.
struct FolderOpenFailure {
    // The errno of the step that failed (ENOENT, ENOTDIR for a file on the way, EACCES, ELOOP,
    // ENAMETOOLONG, ...), or ProtectedLinkError::forbidden for a link the protected-links rule refuses.
    std::error_code error;
    // With ProtectedLinkError::forbidden: the link refused, as reached (the links before it resolved).
    std::filesystem::path link;
};

// A folder held open by its descriptor, so that what is written in it goes where it was opened, never
// where its path leads by then. It is reached one component at a time without following any link by
// the kernel: each component is opened with O_NOFOLLOW relative to the folder before it, and a
// symbolic link met on the way is followed by the walk itself, only when the protected-links rule
// allows it (mayFollowLink on fstat of the folder already open and of the link as opened), so the
// check and the use are the same objects. Copies share the one descriptor.
class OpenedFolder {
  public:
    using Result = std::variant<OpenedFolder, FolderOpenFailure>;

    // Opens the folder at `path`: an absolute one from /, a relative one from the working folder.
    // ".." goes to the parent of the folder reached so far (which no link leads into, so it is the
    // parent the path names once its links are resolved). With MissingFolders::make the components
    // the path names are made when missing (mode 0777 less the umask); those only a link's target
    // names are not, as `mkdir -p` would not make them through a dangling link.
    static Result open(const std::filesystem::path& path, MissingFolders missing = MissingFolders::fail);

    // An O_PATH descriptor of the folder, for the *at() calls that name files in it.
    [[nodiscard]] int descriptor() const { return descriptor_->get(); }
    // openat(2) of `name` in the folder, tried again when a signal interrupts it; none held when it
    // fails, with errno saying why.
    [[nodiscard]] FileDescriptor openFile(const char* name, int flags, mode_t mode = 0) const;
    // The folder's path as it was named, for messages.
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

    // Flushes the folder's entries to disk, so that a rename in it survives a crash. Best effort.
    void sync() const;

  private:
    OpenedFolder(FileDescriptor descriptor, std::filesystem::path path);

    std::shared_ptr<const FileDescriptor> descriptor_;
    std::filesystem::path path_;
};

}  // namespace foundation
