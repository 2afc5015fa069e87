#include "Foundation/AllOrNoneWrite.h"

#include <algorithm>
#include <variant>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include "Foundation/StagedFile.h"

namespace foundation {

std::optional<FileWriteFailure> writeAllOrNone(std::span<const FileContent> files) {
    // Staged files not yet committed remove themselves on every way out.
    std::vector<StagedFile> staged;
    staged.reserve(files.size());
    for (const FileContent& file : files) {
        const std::filesystem::path name = file.path.filename();
        if (name.empty()) {
            return FileWriteFailure{file.path, std::make_error_code(std::errc::is_a_directory), {}};
        }
        std::optional<OpenedFolder> folder = file.folder;
        if (!folder) {
            OpenedFolder::Result opened =
                OpenedFolder::open(file.path.has_parent_path() ? file.path.parent_path() : ".");
            if (const auto* failure = std::get_if<FolderOpenFailure>(&opened)) {
                return FileWriteFailure{file.path, failure->error, failure->link};
            }
            folder = std::move(std::get<OpenedFolder>(opened));
        }
        // A target the file could not take fails here, before anything is staged beside it.
        struct stat status {};
        if (::fstatat(folder->descriptor(), name.c_str(), &status, 0) == 0 && S_ISDIR(status.st_mode)) {
            return FileWriteFailure{file.path, std::make_error_code(std::errc::is_a_directory), {}};
        }
        std::error_code error;
        std::optional<StagedFile> stagedFile = StagedFile::stage(*folder, name, file.bytes, error);
        if (!stagedFile) return FileWriteFailure{file.path, error, {}};
        staged.push_back(std::move(*stagedFile));
    }
    for (std::size_t i = 0; i < staged.size(); ++i) {
        if (const std::error_code error = staged[i].commit()) {
            return FileWriteFailure{files[i].path, error, {}};
        }
    }
    // Each folder flushed once, however many of the files it holds.
    std::vector<int> synced;
    for (const StagedFile& file : staged) {
        const int descriptor = file.folder().descriptor();
        if (std::find(synced.begin(), synced.end(), descriptor) != synced.end()) continue;
        file.folder().sync();
        synced.push_back(descriptor);
    }
    return std::nullopt;
}

}  // namespace foundation
