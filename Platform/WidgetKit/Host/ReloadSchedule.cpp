#include "WidgetKit/Host/ReloadSchedule.h"

#include <algorithm>

#include "Foundation/Unreachable.h"

namespace widgetkit {

std::optional<foundation::Date> reloadDate(const HostedTimeline& timeline, const foundation::Date& now) {
    const foundation::Date soonest = now.addingTimeInterval(kMinimumReloadInterval);
    switch (timeline.policy.kind()) {
        case TimelineReloadPolicy::Kind::after:
            return std::max(timeline.policy.date().value_or(soonest), soonest);
        case TimelineReloadPolicy::Kind::atEnd: {
            foundation::Date last = now;
            for (const HostedEntry& entry : timeline.entries) {
                last = std::max(last, entry.date());
            }
            return std::max(last, soonest);
        }
        case TimelineReloadPolicy::Kind::never:
            return std::nullopt;
    }
    foundation::unreachable("a reload policy of no known kind");
}

std::optional<foundation::Date> nextEntryDate(const HostedTimeline& timeline, const foundation::Date& now) {
    std::optional<foundation::Date> next;
    for (const HostedEntry& entry : timeline.entries) {
        if (entry.date() > now && (!next || entry.date() < *next)) {
            next = entry.date();
        }
    }
    return next;
}

}  // namespace widgetkit
