#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>

#include "Foundation/OpenedFolder.h"

namespace foundation {

struct FileContent {
    std::filesystem::path path;  // the file as named; its folder is opened unless `folder` is given
    std::string_view bytes;
    // The folder, already open, that holds the file under the last component of `path`.
    std::optional<OpenedFolder> folder = std::nullopt;
};

struct FileWriteFailure {
    std::filesystem::path path;  // the file that could not be written
    // The errno of the failing step (as StagedFile gives it, or of opening the file's folder), or
    // ProtectedLinkError::forbidden.
    std::error_code error;
    std::filesystem::path link;  // with ProtectedLinkError::forbidden: the link refused
};

// Replaces several files, each in one step (as writeAtomically does), and all of them or none: every
// content is first written and synced beside its target under a temporary name (as StagedFile does),
// and only when all are in place are they renamed over their targets and their folders flushed. A
// failure while staging removes what was staged and leaves every target as it was. The renames
// themselves fail only in ways the staging in the same folder has already ruled out. Each folder is
// opened once for its file (OpenedFolder, the protected-links rule applied on the way) and the file
// staged and renamed relative to it. Absent when every file was written.
std::optional<FileWriteFailure> writeAllOrNone(std::span<const FileContent> files);

}  // namespace foundation
