#include "Foundation/AllOrNoneWrite.h"

#include <vector>

#include "Foundation/StagedFile.h"

namespace foundation {

std::optional<FileWriteFailure> writeAllOrNone(std::span<const FileContent> files) {
    // Staged files not yet committed remove themselves on every way out.
    std::vector<StagedFile> staged;
    staged.reserve(files.size());
    for (const FileContent& file : files) {
        std::error_code error;
        // A path the target itself could not take fails here, before anything is staged under it.
        if (file.path.filename().empty() || std::filesystem::is_directory(file.path, error)) {
            return FileWriteFailure{file.path, std::make_error_code(std::errc::is_a_directory)};
        }
        std::optional<StagedFile> stagedFile = StagedFile::stage(file.path, file.bytes, error);
        if (!stagedFile) return FileWriteFailure{file.path, error};
        staged.push_back(std::move(*stagedFile));
    }
    for (StagedFile& file : staged) {
        if (const std::error_code error = file.commit()) return FileWriteFailure{file.target(), error};
    }
    for (const StagedFile& file : staged) syncFolder(file.folder());
    return std::nullopt;
}

}  // namespace foundation
