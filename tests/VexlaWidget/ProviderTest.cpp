// The provider's three requests, run through the same steps as the real ones but with a prepared
// home folder and a disk probe whose result the test chooses.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Support/TemporaryHome.h"
#include "VexlaWidget/VexlaWidget.h"
#include "WidgetKit/TimelineProvider.h"

namespace vexla {
namespace {

using foundation::Date;
using widgetkit::TimelineProviderContext;

// Leaves out lastClean, the one optional field, so decoding this text must yield an empty
// lastClean. Its disk figures, 1000 and 400, are tiny on purpose of comparison: they cannot be
// confused with the live or the sample figures.
constexpr std::string_view kStoredJSON =
    R"({"date":"2024-05-01T09:30:00Z","healthScore":61,"issueCount":3,"safeJunk":7,"diskTotal":1000,"diskFree":400})";

// Must match kStoredJSON field by field, since the tests compare whole snapshots.
// 2024-05-01T09:30:00Z is 1714555800 seconds after the start of 1970. Change one and the other has
// to follow.
WidgetSnapshot storedSnapshot() {
    return WidgetSnapshot(Date::fromSecondsAndNanoseconds(1714555800, 0), 61, 3, 7, 1000, 400, std::nullopt);
}

// Takes the snapshot by value, so the caller's object keeps its own figures. Just the two disk
// fields change; the date, score and counts still come from the file or the sample.
WidgetSnapshot withDisk(WidgetSnapshot snapshot, const DiskFigures& figures) {
    snapshot.diskTotal = figures.total;
    snapshot.diskFree = figures.free;
    return snapshot;
}

enum class Request { placeholder, snapshot, timeline };

// Collects what one request did, so a test can check the number of completions and probes as well
// as the content.
struct Answer {
    std::vector<Entry> entries;  // what the completion received, one element per call
    // Filled by the timeline branch alone, so an empty value shows that another kind of request
    // was made.
    std::optional<widgetkit::TimelineReloadPolicy> policy;
    int probes = 0;
};

// Runs one request and returns what came back. The completions write into the local answer by
// reference and the result is read as soon as the call returns, so this works only while requests
// complete before returning.
Answer ask(Request request, bool preview, const std::filesystem::path& home,
           std::optional<DiskFigures> probe) {
    Answer answer;
    // The first source gives the home folder, the second stands in for the disk probe. The probe
    // counts its calls in answer, and an empty probe value plays the part of a probe that failed.
    const EntrySources sources{[home] { return home; },
                               [&answer, probe] {
                                   ++answer.probes;
                                   return probe;
                               }};
    const TimelineProviderContext context{preview, widgetkit::WidgetFamily::systemMedium, {364, 170}};
    switch (request) {
        case Request::placeholder:
            // The placeholder call takes no sources and has no completion; its return value is
            // stored as if one had been called, so all three requests can be checked alike.
            answer.entries.push_back(Provider().placeholder(context));
            break;
        case Request::snapshot:
            Provider::getSnapshot(
                context, [&](Entry entry) { answer.entries.push_back(std::move(entry)); }, sources);
            break;
        case Request::timeline:
            Provider::getTimeline(
                context,
                [&](widgetkit::Timeline<Entry> timeline) {
                    // An EXPECT lets the lambda go on after a mismatch, so the entries and the
                    // policy are still recorded for the caller's checks.
                    EXPECT_EQ(timeline.entries.size(), 1U);
                    answer.entries.insert(answer.entries.end(), timeline.entries.begin(),
                                          timeline.entries.end());
                    answer.policy = timeline.policy;
                },
                sources);
            break;
    }
    return answer;
}

// Walks 2 file states, 3 requests, 2 preview flags and 2 probe results, 24 cases in all, and works
// out the expected snapshot independently of the provider.
TEST(Provider, EveryCombinationOfFileRequestPreviewAndProbe) {
    const testing::TemporaryHome home;
    // These differ from the stored 1000 and 400 and from the sample's figures, so a result shows
    // which source its disk numbers came from.
    const DiskFigures live{5'000'000, 2'000'000};
    const WidgetSnapshot sample = WidgetSnapshot::placeholder();

    for (const bool filePresent : {false, true}) {
        if (filePresent) {
            home.writeSnapshotFile(kStoredJSON);
        } else {
            // Needed even on the first pass, so that the case without a file does not rest on how
            // the temporary home starts out.
            home.removeSnapshotFile();
        }
        for (const Request request : {Request::placeholder, Request::snapshot, Request::timeline}) {
            for (const bool preview : {false, true}) {
                for (const std::optional<DiskFigures> probe :
                     {std::optional<DiskFigures>(), std::optional(live)}) {
                    SCOPED_TRACE(::testing::Message()
                                 << "file " << filePresent << ", request " << static_cast<int>(request)
                                 << ", preview " << preview << ", probe " << probe.has_value());
                    // The expected snapshot, rule by rule.
                    std::optional<WidgetSnapshot> expected;
                    if (request == Request::placeholder) {
                        expected = sample;  // never the file, never the probe
                    } else if (filePresent) {
                        // A readable file wins over the sample even in a preview, which is why
                        // this branch comes before the preview one.
                        expected = storedSnapshot();
                    } else if (request == Request::snapshot && preview) {
                        expected = sample;  // a timeline never substitutes, preview or not
                    }
                    // Live figures replace those of a snapshot that is already there: the stored
                    // 1000 and 400 become 5,000,000 and 2,000,000. With no snapshot they are
                    // dropped, since disk figures alone do not make one. With no probe result the
                    // earlier figures stay.
                    if (request != Request::placeholder && expected && probe) {
                        expected = withDisk(*expected, *probe);
                    }

                    const Answer answer = ask(request, preview, home.path(), probe);
                    // Has to stop the test on failure, because front() on an empty vector below is
                    // undefined.
                    ASSERT_EQ(answer.entries.size(), 1U) << "the completion is called exactly once";
                    EXPECT_EQ(answer.entries.front().snapshot, expected);
                    // The count is 1 even when there is neither a file nor a preview, so the
                    // probe's result goes unused in that case.
                    EXPECT_EQ(answer.probes, request == Request::placeholder ? 0 : 1)
                        << "the probe runs on every snapshot and timeline request, and only there";
                    EXPECT_EQ(answer.policy.has_value(), request == Request::timeline);
                }
            }
        }
    }
    // Live figures went into copies only.
    EXPECT_EQ(WidgetSnapshot::placeholder(), sample);
    // Fixed numbers catch what the comparison above cannot: a sample that was already altered when
    // this test copied it.
    EXPECT_EQ(sample.diskTotal, 494'000'000'000);
    EXPECT_EQ(sample.diskFree, 128'000'000'000);
}

// Covers an empty file, cut-off JSON and well-formed JSON that lacks required fields such as
// issueCount. All three must count as no file at all, not as a partly filled snapshot.
TEST(Provider, UnreadableFilesGiveNoSnapshot) {
    const testing::TemporaryHome home;
    for (const std::string_view bytes :
         {std::string_view(""), std::string_view("{"),
          std::string_view(R"({"date":"2024-05-01T09:30:00Z","healthScore":61})")}) {
        home.writeSnapshotFile(bytes);
        // The probe succeeds here, so an empty snapshot shows that live figures do not rescue an
        // unreadable file.
        const Answer timeline = ask(Request::timeline, false, home.path(), DiskFigures{1, 1});
        ASSERT_EQ(timeline.entries.size(), 1U);
        EXPECT_EQ(timeline.entries.front().snapshot, std::nullopt);
        // A preview treats a broken file like a missing one and falls back to the sample.
        const Answer preview = ask(Request::snapshot, true, home.path(), std::nullopt);
        ASSERT_EQ(preview.entries.size(), 1U);
        EXPECT_EQ(preview.entries.front().snapshot, WidgetSnapshot::placeholder());
    }
}

// Changes the file between requests within one process; a snapshot cached from an earlier request
// would show up as a stale or empty answer.
TEST(Provider, EachRequestReadsTheFileAfresh) {
    const testing::TemporaryHome home;
    const Answer before = ask(Request::timeline, false, home.path(), std::nullopt);
    EXPECT_EQ(before.entries.front().snapshot, std::nullopt);

    home.writeSnapshotFile(kStoredJSON);
    EXPECT_EQ(ask(Request::snapshot, false, home.path(), std::nullopt).entries.front().snapshot,
              storedSnapshot());

    std::string changed(kStoredJSON);
    // The first "61" in the text is the health score, as the date before it holds no such pair of
    // digits. The length stays the same, so a check on file size alone would not notice the
    // change.
    changed.replace(changed.find("61"), 2, "88");
    home.writeSnapshotFile(changed);
    const std::optional<WidgetSnapshot> after =
        ask(Request::timeline, false, home.path(), std::nullopt).entries.front().snapshot;
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->healthScore, 88);
}

// Brackets the entry's date between clock reads: before, then the probe, then the entry, then
// after. An entry dated before the probe ran would claim to be older than the data it shows.
TEST(Provider, TheEntryIsDatedAfterTheReadAndTheProbe) {
    const testing::TemporaryHome home;
    home.writeSnapshotFile(kStoredJSON);
    for (const Request request : {Request::snapshot, Request::timeline}) {
        // Set inside the probe, so it also proves that the probe ran; the assertion below relies
        // on that before dereferencing it.
        std::optional<Date> probedAt;
        const EntrySources sources{[&] { return home.path(); },
                                   [&] {
                                       probedAt = Date::now();  // the file has been read by now
                                       return std::optional<DiskFigures>();
                                   }};
        const Date before = Date::now();
        std::optional<Entry> entry;
        std::optional<Date> reload;
        if (request == Request::snapshot) {
            Provider::getSnapshot(
                {}, [&](Entry e) { entry = std::move(e); }, sources);
        } else {
            Provider::getTimeline(
                {},
                [&](widgetkit::Timeline<Entry> timeline) {
                    entry = timeline.entries.front();
                    reload = timeline.policy.date();
                },
                sources);
        }
        const Date after = Date::now();
        ASSERT_TRUE(entry && probedAt);
        EXPECT_GE(entry->date, *probedAt);
        EXPECT_GE(*probedAt, before);
        EXPECT_LE(entry->date, after);
        if (request == Request::timeline) {
            // The reload date counts 1800 s from a clock read taken after the entry's.
            ASSERT_TRUE(reload.has_value());
            // Taking the interval off the reload date recovers the clock read it was built from,
            // which must lie between the entry's date and after.
            const Date secondRead = reload->addingTimeInterval(-Provider::reloadInterval);
            EXPECT_GE(secondRead, entry->date);
            EXPECT_LE(secondRead, after);
            // Pins reloadInterval itself to 1800 seconds; the two checks above would hold for
            // another value too.
            EXPECT_EQ(reload->timeIntervalSince(secondRead), 1800.0);
        }
    }
}

// No sources are passed and the result must equal the sample, dated between two clock reads.
TEST(Provider, ThePlaceholderRequestIsDatedNowAndReadsNothing) {
    const Date before = Date::now();
    const Entry entry = Provider().placeholder({});
    EXPECT_GE(entry.date, before);
    EXPECT_LE(entry.date, Date::now());
    EXPECT_EQ(entry.snapshot, WidgetSnapshot::placeholder());
}

TEST(Provider, TheRealRequestsAnswerThroughTheHostsSide) {
    // Whatever the real home holds: each request completes once and timelines ask for a reload.
    const Provider provider;
    static_assert(widgetkit::TimelineProvider<Provider>);
    // Uses the default sources, so the outcome depends on the machine. Only presence is checked,
    // and the preview flag guarantees that: without a stored file the sample steps in.
    const std::optional<Entry> snapshot = widgetkit::requestSnapshot(provider, {true, {}, {}});
    ASSERT_TRUE(snapshot.has_value());
    EXPECT_TRUE(snapshot->snapshot.has_value()) << "a preview always has something to show";
    const auto timeline = widgetkit::requestTimeline(provider, {});
    ASSERT_TRUE(timeline.has_value());
    ASSERT_EQ(timeline->entries.size(), 1U);
    EXPECT_EQ(timeline->policy.kind(), widgetkit::TimelineReloadPolicy::Kind::after);
}

// The two levels format dates differently even though one encoder writes both: the entry's own
// date keeps its milliseconds, the nested snapshot's dates are in whole seconds.
TEST(Entry, HostFormCarriesMillisecondsAndTheFileForm) {
    foundation::JSONEncoder encoder;
    encoder.dateEncodingStrategy = foundation::DateEncodingStrategy::iso8601;
    const Date date = Date::fromSecondsAndNanoseconds(1714555800, 250'000'000);
    WidgetSnapshot snapshot = storedSnapshot();
    // 1714555000 is 800 seconds before 09:30:00, hence 09:16:40. The extra 0.9 s must be cut off,
    // not rounded up to 09:16:41.
    snapshot.lastClean = Date::fromSecondsAndNanoseconds(1714555000, 900'000'000);
    // A missing snapshot is written as an explicit null, so the key is present in both forms.
    EXPECT_EQ(encoder.encode(Entry{date, std::nullopt}),
              R"({"date":"2024-05-01T09:30:00.250Z","snapshot":null})");
    EXPECT_EQ(
        encoder.encode(Entry{date, snapshot}),
        R"({"date":"2024-05-01T09:30:00.250Z","snapshot":{"date":"2024-05-01T09:30:00Z","healthScore":61,)"
        R"("issueCount":3,"safeJunk":7,"diskTotal":1000,"diskFree":400,"lastClean":"2024-05-01T09:16:40Z"}})");
}

}  // namespace
}  // namespace vexla
