#pragma once

// Timelines as the host holds them, for the tests of what the host does with their dates.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "Foundation/Date.h"
#include "Foundation/JSONEncoder.h"
#include "WidgetKit/HostedWidget.h"

namespace widgetkit::testing_support {

enum class DatedKeys : std::uint8_t { date };
inline std::string_view stringValue(DatedKeys /*key*/) {
    return "date";
}

struct DatedEntry {
    foundation::Date date;
    void encode(foundation::Encoder& encoder) const {
        encoder.container<DatedKeys>().encode(date.secondsSince1970(), DatedKeys::date);
    }
};

inline foundation::Date at(std::int64_t seconds) {
    return foundation::Date::fromSecondsAndNanoseconds(seconds, 0);
}

// Entries dated at the given seconds, in the order given.
inline HostedTimeline timelineAt(const std::vector<std::int64_t>& seconds,
                                 TimelineReloadPolicy policy = TimelineReloadPolicy::atEnd()) {
    HostedTimeline timeline{{}, policy};
    for (const std::int64_t second : seconds) {
        timeline.entries.push_back(HostedEntry::of(DatedEntry{at(second)}));
    }
    return timeline;
}

inline std::optional<std::int64_t> secondsOf(const std::optional<foundation::Date>& date) {
    if (!date) return std::nullopt;
    return date->secondsSince1970();
}

inline std::optional<std::int64_t> secondsOf(const std::optional<HostedEntry>& entry) {
    if (!entry) return std::nullopt;
    return entry->date().secondsSince1970();
}

}  // namespace widgetkit::testing_support
