#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>

namespace foundation {

struct FileContent {
    std::filesystem::path path;
    std::string_view bytes;
};

struct FileWriteFailure {
    std::filesystem::path path;  // the file that could not be written
    std::error_code error;
};

// Replaces several files, each in one step (as writeAtomically does), and all of them or none: every
// content is first written and synced beside its target under a temporary name (as StagedFile does),
// and only when all are in place are they renamed over their targets and their folders flushed. A
// failure while staging removes what was staged and leaves every target as it was. The renames
// themselves fail only in ways the staging in the same folder has already ruled out. Absent when
// every file was written.
std::optional<FileWriteFailure> writeAllOrNone(std::span<const FileContent> files);

}  // namespace foundation
