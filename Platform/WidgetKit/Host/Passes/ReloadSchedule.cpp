/*
 * Works out two dates from a timeline: when to ask the provider again, and when a later entry
 * comes due. Two templates hold the rules, and the exported overloads differ only in the accessor
 * they pass, so hosted entries and reply entries follow the same rules. Nothing is kept between
 * calls; the caller supplies `now`.
 */
#include "WidgetKit/Host/Passes/ReloadSchedule.h"

#include <algorithm>

#include "Foundation/Unreachable.h"

namespace widgetkit {

namespace {

template <class Entries, class DateOf>
std::optional<foundation::Date> reloadDateOf(const Entries& entries, const TimelineReloadPolicy& policy,
                                             const foundation::Date& now, DateOf dateOf) {
    const foundation::Date soonest = now.addingTimeInterval(kMinimumReloadInterval);
    switch (policy.kind()) {
        case TimelineReloadPolicy::Kind::after:
            // An `after` policy without a date falls back to the floor. Received at 1000 s, a
            // policy date of 1030 s is raised to 1060 s, while 5000 s stays.
            return std::max(policy.date().value_or(soonest), soonest);
        case TimelineReloadPolicy::Kind::atEnd: {
            // Starting from `now` sends an empty or wholly past timeline to the floor, and lets
            // the entries come in any order.
            foundation::Date last = now;
            for (const auto& entry : entries) {
                last = std::max(last, dateOf(entry));
            }
            return std::max(last, soonest);
        }
        case TimelineReloadPolicy::Kind::never:
            return std::nullopt;
    }
    foundation::unreachable("a reload policy of no known kind");
}

template <class Entries, class DateOf>
std::optional<foundation::Date> nextEntryDateOf(const Entries& entries, const foundation::Date& now,
                                                DateOf dateOf) {
    std::optional<foundation::Date> next;
    for (const auto& entry : entries) {
        const foundation::Date date = dateOf(entry);
        // Strictly later, so an entry dated exactly `now` asks for no wake. With entries at 30, 10
        // and 20 and `now` at 10, the result is 20.
        if (date > now && (!next || date < *next)) {
            next = date;
        }
    }
    return next;
}

foundation::Date hostedDate(const HostedEntry& entry) {
    return entry.date();
}

foundation::Date replyDate(const ReplyEntry& entry) {
    return entry.date;
}

}  // namespace

std::optional<foundation::Date> reloadDate(const HostedTimeline& timeline, const foundation::Date& now) {
    return reloadDateOf(timeline.entries, timeline.policy, now, hostedDate);
}

std::optional<foundation::Date> reloadDate(const std::vector<ReplyEntry>& entries,
                                           const TimelineReloadPolicy& policy, const foundation::Date& now) {
    return reloadDateOf(entries, policy, now, replyDate);
}

std::optional<foundation::Date> nextEntryDate(const HostedTimeline& timeline, const foundation::Date& now) {
    return nextEntryDateOf(timeline.entries, now, hostedDate);
}

std::optional<foundation::Date> nextEntryDate(const std::vector<ReplyEntry>& entries,
                                              const foundation::Date& now) {
    return nextEntryDateOf(entries, now, replyDate);
}

}  // namespace widgetkit
