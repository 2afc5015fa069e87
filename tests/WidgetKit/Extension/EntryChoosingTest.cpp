/*
 * Checks which timeline entry counts as current at a given moment, building each timeline from
 * plain seconds and comparing the chosen entry's seconds with the expected ones.
 */
#include "WidgetKit/Extension/EntryChoosing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "Support/HostedTimelineSupport.h"

namespace widgetkit {
namespace {

using testing_support::at;
using testing_support::secondsOf;
using testing_support::timelineAt;

// At 25, entries 10 and 20 are due and 20 wins; at 5 neither 20 nor 30 is, so the smaller stands
// in. Only an empty timeline gives nullopt.
TEST(EntrySelectionTest, TheCurrentEntryIsTheLatestDueElseTheEarliest) {
    const struct {
        const char* why;
        std::vector<std::int64_t> entries;
        std::int64_t now;
        std::optional<std::int64_t> shown;
    } cases[] = {
        {"the latest at or before now", {10, 20, 30}, 25, 20},
        {"an entry due exactly now", {10, 20, 30}, 20, 20},
        {"order in the timeline does not matter", {30, 10, 20}, 25, 20},
        {"after the last entry, the last", {10, 20}, 99, 20},
        {"nothing due yet: the earliest", {30, 20}, 5, 20},
        {"an empty timeline shows nothing", {}, 5, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(secondsOf(currentEntry(timelineAt(c.entries), at(c.now))), c.shown) << c.why;
    }
}

}  // namespace
}  // namespace widgetkit
