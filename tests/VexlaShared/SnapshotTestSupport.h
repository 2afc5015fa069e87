#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "Foundation/Date.h"
#include "Foundation/JSONDecoder.h"
#include "Foundation/JSONEncoder.h"
#include "VexlaShared/WidgetSnapshot.h"

namespace snapshot_test {

// A fresh folder to serve as a home directory, removed with everything in it at the end.
class TemporaryHome {
  public:
    TemporaryHome() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vexla-home-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;
    ~TemporaryHome() {
        std::error_code error;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, error)) {
            if (entry.is_directory(error) && !entry.is_symlink(error)) {
                std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, error);
            }
        }
        std::filesystem::remove_all(path_, error);
    }
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

inline std::optional<std::string> encode(const vexla::WidgetSnapshot& snapshot) {
    foundation::JSONEncoder encoder;
    encoder.dateEncodingStrategy = foundation::DateEncodingStrategy::iso8601;
    return encoder.encode(snapshot);
}

inline std::optional<vexla::WidgetSnapshot> decode(std::string_view json) {
    foundation::JSONDecoder decoder;
    decoder.dateDecodingStrategy = foundation::DateDecodingStrategy::iso8601;
    return decoder.decode<vexla::WidgetSnapshot>(json);
}

// 2024-05-01T09:30:00Z
inline const foundation::Date kMay1 = foundation::Date::fromSecondsAndNanoseconds(1714555800, 0);

inline vexla::WidgetSnapshot sampleSnapshot() {
    return vexla::WidgetSnapshot(kMay1, 92, 1, 4'200'000'000, 494'000'000'000, 128'000'000'000, std::nullopt);
}

}  // namespace snapshot_test
