#include "VexlaShared/WidgetSnapshot.h"

#include <array>
#include <utility>

namespace vexla {
namespace {

using Key = WidgetSnapshot::CodingKeys;

// In field order, which is also the order of the keys in the written object.
constexpr std::array<std::pair<Key, std::string_view>, 7> kKeys = {{
    {Key::date, "date"},
    {Key::healthScore, "healthScore"},
    {Key::issueCount, "issueCount"},
    {Key::safeJunk, "safeJunk"},
    {Key::diskTotal, "diskTotal"},
    {Key::diskFree, "diskFree"},
    {Key::lastClean, "lastClean"},
}};

}  // namespace

std::string_view stringValue(WidgetSnapshot::CodingKeys key) {
    return kKeys[static_cast<std::size_t>(key)].second;
}

// The parameters are named as the fields in the header; here they differ only to keep -Wshadow quiet.
WidgetSnapshot::WidgetSnapshot(foundation::Date initialDate, std::int64_t initialHealthScore,
                               std::int64_t initialIssueCount, std::optional<std::int64_t> initialSafeJunk,
                               std::int64_t initialDiskTotal, std::int64_t initialDiskFree,
                               std::optional<foundation::Date> initialLastClean)
    : date(initialDate),
      healthScore(initialHealthScore),
      issueCount(initialIssueCount),
      safeJunk(initialSafeJunk),
      diskTotal(initialDiskTotal),
      diskFree(initialDiskFree),
      lastClean(initialLastClean) {}

std::optional<WidgetSnapshot::CodingKeys> WidgetSnapshot::codingKey(std::string_view text) {
    for (const auto& [key, name] : kKeys) {
        if (name == text) return key;
    }
    return std::nullopt;
}

bool WidgetSnapshot::hasSameContent(const std::optional<WidgetSnapshot>& other) const {
    if (!other) return false;
    WidgetSnapshot copy = *other;
    copy.date = date;
    return copy == *this;
}

WidgetSnapshot WidgetSnapshot::placeholder() {
    // Built on first use under the once-only guard of a function-local static; its date is that
    // moment for the rest of the process. Callers get copies.
    static const WidgetSnapshot sample(foundation::Date::now(), 92, 1, 4'200'000'000, 494'000'000'000,
                                       128'000'000'000, std::nullopt);
    return sample;
}

void WidgetSnapshot::encode(foundation::Encoder& encoder) const {
    auto container = encoder.container<CodingKeys>();
    container.encode(date, CodingKeys::date);
    container.encode(healthScore, CodingKeys::healthScore);
    container.encode(issueCount, CodingKeys::issueCount);
    container.encodeIfPresent(safeJunk, CodingKeys::safeJunk);
    container.encode(diskTotal, CodingKeys::diskTotal);
    container.encode(diskFree, CodingKeys::diskFree);
    container.encodeIfPresent(lastClean, CodingKeys::lastClean);
}

std::optional<WidgetSnapshot> WidgetSnapshot::decode(const foundation::Decoder& decoder) {
    const auto container = decoder.container<CodingKeys>();
    // Every read runs even after a failure (each answers absent at once); the decoder then refuses
    // the whole record, so nothing partial is built.
    const auto dateValue = container.decode<foundation::Date>(CodingKeys::date);
    const auto healthScoreValue = container.decode<std::int64_t>(CodingKeys::healthScore);
    const auto issueCountValue = container.decode<std::int64_t>(CodingKeys::issueCount);
    const auto safeJunkValue = container.decodeIfPresent<std::int64_t>(CodingKeys::safeJunk);
    const auto diskTotalValue = container.decode<std::int64_t>(CodingKeys::diskTotal);
    const auto diskFreeValue = container.decode<std::int64_t>(CodingKeys::diskFree);
    const auto lastCleanValue = container.decodeIfPresent<foundation::Date>(CodingKeys::lastClean);
    if (decoder.failed() || !dateValue || !healthScoreValue || !issueCountValue || !diskTotalValue ||
        !diskFreeValue) {
        return std::nullopt;
    }
    return WidgetSnapshot(*dateValue, *healthScoreValue, *issueCountValue, safeJunkValue, *diskTotalValue,
                          *diskFreeValue, lastCleanValue);
}

}  // namespace vexla
