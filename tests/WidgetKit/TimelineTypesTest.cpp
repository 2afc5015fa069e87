/*
 * Checks the widget value types: families and their names, sizes and environment entry, reload
 * policies and their JSON form, and the static configuration with its chained modifiers. The
 * runtime tests share no state, so they can run in any order. The provider and entry structs near
 * the end are stubs that feed both the configuration test and the compile-time concept checks, so
 * a broken concept stops the build instead of failing a test.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "WidgetKit/EnvironmentBinding.h"
#include "WidgetKit/Host/Commands/HostJSON.h"
#include "WidgetKit/StaticConfiguration.h"
#include "WidgetKit/TimelineReloadPolicy.h"
#include "WidgetKit/WidgetEnvironment.h"
#include "WidgetKit/WidgetFamily.h"

namespace widgetkit {
namespace {

TEST(WidgetFamily, NamesRoundTripAndAreDistinct) {
    // The set stores views, not copies, so it relies on name() returning text that outlives each
    // loop pass. Two families with the same name would collapse into one element and make the size
    // check fail.
    std::set<std::string_view> names;
    for (const WidgetFamily family : kAllWidgetFamilies) {
        EXPECT_EQ(widgetFamilyNamed(name(family)), family);
        names.insert(name(family));
    }
    EXPECT_EQ(names.size(), kAllWidgetFamilies.size());
    EXPECT_EQ(name(WidgetFamily::systemSmall), "systemSmall");
    EXPECT_EQ(name(WidgetFamily::systemMedium), "systemMedium");
    // Lookup needs the exact spelling: a shortened name or a different capital gives nullopt, not
    // a nearest match.
    EXPECT_EQ(widgetFamilyNamed("small"), std::nullopt);
    EXPECT_EQ(widgetFamilyNamed("SystemSmall"), std::nullopt);
}

TEST(WidgetFamily, DesktopSizes) {
    EXPECT_EQ(displaySize(WidgetFamily::systemSmall), (ui::Size{170, 170}));
    EXPECT_EQ(displaySize(WidgetFamily::systemMedium), (ui::Size{364, 170}));
    // A family without a desktop size yields nullopt, so callers must handle the empty case.
    EXPECT_EQ(displaySize(WidgetFamily::accessoryInline), std::nullopt);
}

TEST(WidgetFamily, EnvironmentCarriesTheRenderedFamily) {
    const ui::EnvironmentValues none;
    // An environment in which no family was set reads as systemSmall.
    EXPECT_EQ(widgetFamily(none), WidgetFamily::systemSmall);
    const ui::EnvironmentValues medium = withWidgetFamily(none, WidgetFamily::systemMedium);
    EXPECT_EQ(widgetFamily(medium), WidgetFamily::systemMedium);
    EXPECT_EQ(widgetFamily(none), WidgetFamily::systemSmall);  // the original is untouched
    const EnvironmentBinding<WidgetFamilyKey> binding;
    EXPECT_EQ(binding(medium), WidgetFamily::systemMedium);
    EXPECT_EQ(binding(withWidgetFamily(medium, WidgetFamily::systemLarge)), WidgetFamily::systemLarge);
}

TEST(TimelineReloadPolicy, KindsAndTheirJSON) {
    // The nanoseconds sit just below 124 ms, so the expected ".123Z" shows that the JSON cuts to
    // milliseconds; rounding would give ".124Z".
    const foundation::Date date = foundation::Date::fromSecondsAndNanoseconds(1714555800, 123'999'999);
    const TimelineReloadPolicy after = TimelineReloadPolicy::after(date);
    EXPECT_EQ(after.kind(), TimelineReloadPolicy::Kind::after);
    EXPECT_EQ(after.date(), date);
    EXPECT_EQ(jsonReloadPolicy(after), R"({"after":"2024-05-01T09:30:00.123Z"})");
    EXPECT_EQ(TimelineReloadPolicy::atEnd().date(), std::nullopt);
    EXPECT_EQ(jsonReloadPolicy(TimelineReloadPolicy::atEnd()), R"({"atEnd":true})");
    EXPECT_EQ(jsonReloadPolicy(TimelineReloadPolicy::never()), R"({"never":true})");
    EXPECT_NE(TimelineReloadPolicy::atEnd(), TimelineReloadPolicy::never());
}

struct DatedEntry {
    foundation::Date date;
};
// Neither method calls its completion, which is enough here because the tests only need the type
// to satisfy the concept and be stored.
struct NoEntries {
    using Entry = DatedEntry;
    [[nodiscard]] Entry placeholder(const TimelineProviderContext&) const { return {}; }
    void getSnapshot(const TimelineProviderContext&, const SnapshotCompletion<Entry>&) const {}
    void getTimeline(const TimelineProviderContext&, const TimelineCompletion<Entry>&) const {}
};

TEST(StaticConfiguration, ModifiersReturnNewValues) {
    const auto base =
        StaticConfiguration(std::string("Kind"), NoEntries{}, [](const DatedEntry& e) { return e.date; });
    const auto named = base.configurationDisplayName("Name");
    const auto described = named.description("Text");
    // Each step builds on the previous result, so narrowed must still carry the kind and display
    // name set earlier, while base keeps its empty texts and four default families.
    const auto narrowed = described.supportedFamilies({WidgetFamily::systemSmall});

    EXPECT_EQ(base.configurationDisplayName(), "");
    EXPECT_EQ(base.description(), "");
    EXPECT_EQ(base.supportedFamilies(),
              (std::vector<WidgetFamily>{WidgetFamily::systemSmall, WidgetFamily::systemMedium,
                                         WidgetFamily::systemLarge, WidgetFamily::systemExtraLarge}));
    EXPECT_EQ(named.configurationDisplayName(), "Name");
    EXPECT_EQ(named.description(), "");
    EXPECT_EQ(described.description(), "Text");
    EXPECT_EQ(narrowed.supportedFamilies(), std::vector<WidgetFamily>{WidgetFamily::systemSmall});
    EXPECT_EQ(narrowed.kind(), "Kind");
    EXPECT_EQ(narrowed.configurationDisplayName(), "Name");

    const foundation::Date date = foundation::Date::fromSecondsAndNanoseconds(5, 0);
    // The content closure returns the entry's date, so getting the same date back shows that it
    // survived all three modifiers.
    EXPECT_EQ(narrowed.content()(DatedEntry{date}), date);
}

// A provider whose completions are missing, or an entry without a date, is no provider.
struct NoDate {
    int value;
};
// Differs from NoEntries in two ways, an entry without a date and no getSnapshot or getTimeline,
// so the assertion below does not tell which one rejects it.
struct WrongProvider {
    using Entry = NoDate;
    [[nodiscard]] Entry placeholder(const TimelineProviderContext&) const { return {}; }
};
static_assert(TimelineEntry<DatedEntry>);
static_assert(!TimelineEntry<NoDate>);
static_assert(TimelineProvider<NoEntries>);
static_assert(!TimelineProvider<WrongProvider>);

}  // namespace
}  // namespace widgetkit
