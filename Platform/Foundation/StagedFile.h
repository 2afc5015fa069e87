#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "Foundation/FileIO.h"
#include "Foundation/OpenedFolder.h"

namespace foundation {

// A file's new content, written and flushed to disk beside it under a hidden temporary name, not yet
// in place: the first half of an atomic replacement, kept apart so that several files can be staged
// before any of them is replaced. commit() renames it over the target in one step; dropped
// uncommitted, it removes its temporary file and the target stays as it was.
//
// The content is written into a file with no name (O_TMPFILE), so a writer killed while writing leaves
// nothing behind, and named only once it is synced. Where the file system or a missing /proc does not
// allow that, a uniquely named hidden file ("." name "." random hex ".tmp", created exclusively) takes
// its place. Either way the file has mode 0644 less the umask. Every step names the file relative to
// the folder's descriptor (OpenedFolder), so a folder renamed or swapped for a link meanwhile changes
// nothing about where the content goes.
class StagedFile {
  public:
    // Stages what `produce` writes for the file `name` (one component) in `folder`. Absent with the
    // errno of the failing step in `error` (as writeAtomically describes; EISDIR for no name or "." or
    // "..", EINVAL for a name with a separator), nothing left behind; `produce` runs once.
    static std::optional<StagedFile> stage(const OpenedFolder& folder, const std::filesystem::path& name,
                                           const ContentProducer& produce, std::error_code& error);
    static std::optional<StagedFile> stage(const OpenedFolder& folder, const std::filesystem::path& name,
                                           std::string_view bytes, std::error_code& error);
    // The same for `target`'s folder, opened first as OpenedFolder::open does (a link the
    // protected-links rule refuses on the way gives ProtectedLinkError::forbidden).
    static std::optional<StagedFile> stage(const std::filesystem::path& target,
                                           const ContentProducer& produce, std::error_code& error);
    static std::optional<StagedFile> stage(const std::filesystem::path& target, std::string_view bytes,
                                           std::error_code& error);

    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&&) = delete;
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    ~StagedFile();

    // The target's path as named, for messages.
    [[nodiscard]] std::filesystem::path target() const { return folder_.path() / name_; }
    // The folder of the target, where the content is staged.
    [[nodiscard]] const OpenedFolder& folder() const { return folder_; }

    // Renames the content over the target, in the folder as opened. On failure (EISDIR for a folder
    // that took the target's place meanwhile, ...) the temporary file is removed and the target left
    // as it was. The rename is in place at once but durable only after folder().sync().
    std::error_code commit();

  private:
    StagedFile(OpenedFolder folder, std::filesystem::path name, std::string temporary);

    OpenedFolder folder_;
    std::filesystem::path name_;
    std::string temporary_;  // its name in the folder; empty once committed or moved from
};

}  // namespace foundation
