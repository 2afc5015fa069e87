#include "Foundation/AllOrNoneWrite.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Foundation/FileIO.h"

namespace foundation {
namespace {

// A hidden name beside the target that no other writer of this process or another picks.
std::filesystem::path stagingPath(const std::filesystem::path& target, std::size_t index) {
    const std::string name = "." + target.filename().string() + ".staged-" + std::to_string(::getpid()) + "-" +
                             std::to_string(index);
    return target.parent_path() / name;
}

}  // namespace

std::optional<FileWriteFailure> writeAllOrNone(std::span<const FileContent> files) {
    std::vector<std::filesystem::path> staged;
    const auto unstage = [&staged] {
        for (const std::filesystem::path& path : staged) ::unlink(path.c_str());
    };
    for (std::size_t i = 0; i < files.size(); ++i) {
        const FileContent& file = files[i];
        std::error_code error;
        // A path the target itself could not take fails here, before anything is staged under it.
        if (file.path.filename().empty() || std::filesystem::is_directory(file.path, error)) {
            unstage();
            return FileWriteFailure{file.path, std::make_error_code(std::errc::is_a_directory)};
        }
        const std::filesystem::path staging = stagingPath(file.path, i);
        if (!writeAtomically(staging, file.bytes, error)) {
            unstage();
            return FileWriteFailure{file.path, error};
        }
        staged.push_back(staging);
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (::rename(staged[i].c_str(), files[i].path.c_str()) != 0) {
            const std::error_code error(errno, std::generic_category());
            for (std::size_t j = i; j < staged.size(); ++j) ::unlink(staged[j].c_str());
            return FileWriteFailure{files[i].path, error};
        }
    }
    return std::nullopt;
}

}  // namespace foundation
