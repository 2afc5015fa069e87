#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "VexlaShared/WidgetSnapshot.h"

namespace vexla::testing {

// A fresh home folder for one test, removed with everything in it afterwards.
class TemporaryHome {
  public:
    TemporaryHome() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vexla-home-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;
    ~TemporaryHome() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] std::filesystem::path snapshotFile() const { return WidgetSnapshot::file(path_); }

    // Writes widget.json as given, creating its folders.
    void writeSnapshotFile(std::string_view bytes) const {
        std::filesystem::create_directories(snapshotFile().parent_path());
        std::ofstream(snapshotFile(), std::ios::binary | std::ios::trunc) << bytes;
    }
    void removeSnapshotFile() const {
        std::error_code ignored;
        std::filesystem::remove(snapshotFile(), ignored);
    }

  private:
    std::filesystem::path path_;
};

}  // namespace vexla::testing
