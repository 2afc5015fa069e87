#pragma once

#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#include "Support/TemporaryFolder.h"  // tests/Foundation
#include "VexlaShared/WidgetSnapshot.h"

namespace vexla::testing {

// A fresh home folder for one test, removed with everything in it afterwards.
class TemporaryHome : public TemporaryFolder {
  public:
    TemporaryHome() : TemporaryFolder("vexla-home") {}

    [[nodiscard]] std::filesystem::path snapshotFile() const { return WidgetSnapshot::file(path()); }

    // Writes widget.json as given, creating its folders.
    void writeSnapshotFile(std::string_view bytes) const {
        std::filesystem::create_directories(snapshotFile().parent_path());
        std::ofstream(snapshotFile(), std::ios::binary | std::ios::trunc) << bytes;
    }
    void removeSnapshotFile() const {
        std::error_code ignored;
        std::filesystem::remove(snapshotFile(), ignored);
    }
};

}  // namespace vexla::testing
