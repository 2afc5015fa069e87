#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "Foundation/Date.h"
#include "Foundation/JSONDecoder.h"
#include "Foundation/JSONEncoder.h"
#include "VexlaShared/HealthGrade.h"

namespace vexla {

// The one record the main application hands to the widget through widget.json. A plain value: no
// field is checked or clamped. Its JSON form is one compact object with the keys of CodingKeys in field
// order; the optional fields are left out when absent and read as absent when missing or null.
struct WidgetSnapshot {
    foundation::Date date;
    std::int64_t healthScore;
    std::int64_t issueCount;
    std::optional<std::int64_t> safeJunk;
    std::int64_t diskTotal;
    std::int64_t diskFree;
    std::optional<foundation::Date> lastClean;

    WidgetSnapshot(foundation::Date date, std::int64_t healthScore, std::int64_t issueCount,
                   std::optional<std::int64_t> safeJunk, std::int64_t diskTotal, std::int64_t diskFree,
                   std::optional<foundation::Date> lastClean);

    enum class CodingKeys : std::uint8_t {
        date,
        healthScore,
        issueCount,
        safeJunk,
        diskTotal,
        diskFree,
        lastClean
    };
    // Exact, case-sensitive match with a key's text; any other text is no key.
    static std::optional<CodingKeys> codingKey(std::string_view text);

    // Equal in everything but date; false for an absent other.
    [[nodiscard]] bool hasSameContent(const std::optional<WidgetSnapshot>& other) const;
    [[nodiscard]] HealthGrade grade() const { return HealthGrade(healthScore); }

    // A copy of the sample previews show, built once per process; its date is the first access's time.
    static WidgetSnapshot placeholder();

    // The user's real home from the user database (not the sandbox container), else the process's.
    static std::filesystem::path realHome();
    // home / "Library/Application Support/Vexla/widget.json", with exactly one separator after home.
    static std::filesystem::path file(const std::filesystem::path& home);
    // The stored snapshot, or absent on any failure to read or decode.
    static std::optional<WidgetSnapshot> load(const std::filesystem::path& home);
    // Creates the folder chain and replaces the file atomically; failures are ignored.
    void save(const std::filesystem::path& home) const;

    void encode(foundation::Encoder& encoder) const;
    static std::optional<WidgetSnapshot> decode(const foundation::Decoder& decoder);

    friend bool operator==(const WidgetSnapshot&, const WidgetSnapshot&) = default;
};

// The file's path below the home directory.
inline constexpr std::string_view kWidgetSnapshotRelativePath =
    "Library/Application Support/Vexla/widget.json";

// A key's text in the JSON form ("date", "healthScore", ...).
std::string_view stringValue(WidgetSnapshot::CodingKeys key);

}  // namespace vexla
