#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "Foundation/FileIO.h"

namespace foundation {

// A file's new content, written and flushed to disk beside it under a hidden temporary name, not yet
// in place: the first half of an atomic replacement, kept apart so that several files can be staged
// before any of them is replaced. commit() renames it over the target in one step; dropped
// uncommitted, it removes its temporary file and the target stays as it was.
//
// The content is written into a file with no name (O_TMPFILE), so a writer killed while writing leaves
// nothing behind, and named only once it is synced. Where the file system or a missing /proc does not
// allow that, a uniquely named hidden file ("." name "." random hex ".tmp", created exclusively) takes
// its place. Either way the file has mode 0644 less the umask.
class StagedFile {
  public:
    // Stages what `produce` writes for `target`. Absent with the errno of the failing step in `error`
    // (as writeAtomically describes), nothing left behind; `produce` runs once.
    static std::optional<StagedFile> stage(const std::filesystem::path& target,
                                           const ContentProducer& produce, std::error_code& error);
    static std::optional<StagedFile> stage(const std::filesystem::path& target, std::string_view bytes,
                                           std::error_code& error);

    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&&) = delete;
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    ~StagedFile();

    [[nodiscard]] const std::filesystem::path& target() const { return target_; }
    // The folder of the target, where the content is staged.
    [[nodiscard]] const std::filesystem::path& folder() const { return folder_; }

    // Renames the content over the target. On failure (EISDIR for a folder that took the target's place
    // meanwhile, ...) the temporary file is removed and the target left as it was. The rename is in
    // place at once but durable only after syncFolder(folder()).
    std::error_code commit();

  private:
    StagedFile(std::filesystem::path target, std::filesystem::path folder, std::filesystem::path temporary);

    std::filesystem::path target_;
    std::filesystem::path folder_;
    std::filesystem::path temporary_;  // empty once committed or moved from
};

// Flushes the folder's entries to disk, so that a rename in it survives a crash. Best effort: the
// rename is done whether or not this succeeds.
void syncFolder(const std::filesystem::path& folder);

}  // namespace foundation
