/*
 * Checks two calculations on a timeline: when to ask for the next one, and when its next entry
 * falls due. Both take the current time as an argument, so fixed dates around second 1000 replace
 * a clock and no test waits. An empty optional means no date at all.
 */
#include "WidgetKit/Host/Passes/ReloadSchedule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "Support/HostedTimelineSupport.h"

namespace widgetkit {
namespace {

using testing_support::at;
using testing_support::secondsOf;
using testing_support::timelineAt;

constexpr std::int64_t kNow = 1000;
constexpr auto kMinimum = static_cast<std::int64_t>(kMinimumReloadInterval);

// The entries 1300, 1600 and 1120 expect 1600: the end is the latest date, not the last one
// listed.
TEST(ReloadScheduleTest, TheNextTimelineIsAskedForNoSoonerThanTheMinimum) {
    const struct {
        const char* why;
        HostedTimeline timeline;
        std::optional<std::int64_t> reload;
    } cases[] = {
        {"the policy's date", timelineAt({kNow}, TimelineReloadPolicy::after(at(kNow + 900))), kNow + 900},
        {"a date too soon waits the minimum", timelineAt({kNow}, TimelineReloadPolicy::after(at(kNow + 5))),
         kNow + kMinimum},
        {"a date in the past waits the minimum", timelineAt({kNow}, TimelineReloadPolicy::after(at(1))),
         kNow + kMinimum},
        {"at the end: the last entry", timelineAt({kNow + 300, kNow + 600, kNow + 120}), kNow + 600},
        {"at the end of entries already shown: the minimum", timelineAt({kNow - 50}), kNow + kMinimum},
        {"at the end of no entries: the minimum", timelineAt({}), kNow + kMinimum},
        {"never", timelineAt({kNow}, TimelineReloadPolicy::never()), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(secondsOf(reloadDate(c.timeline, at(kNow))), c.reload) << c.why;
    }
}

// With now at 1000, entries 1090, 990 and 1030 give 1030. An entry dated exactly now no longer
// counts as next.
TEST(ReloadScheduleTest, TheNextEntryIsTheSoonestStrictlyAfterNow) {
    EXPECT_EQ(secondsOf(nextEntryDate(timelineAt({kNow + 90, kNow - 10, kNow + 30}), at(kNow))), kNow + 30);
    EXPECT_EQ(secondsOf(nextEntryDate(timelineAt({kNow, kNow - 10}), at(kNow))), std::nullopt);
    EXPECT_EQ(secondsOf(nextEntryDate(timelineAt({}), at(kNow))), std::nullopt);
}

}  // namespace
}  // namespace widgetkit
