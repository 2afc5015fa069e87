// The host may call the provider from any threads at once. These tests make it do so (and build the
// shared placeholder from many threads at its very first access); the hardening run repeats them
// under ThreadSanitizer, which turns any data race into a failure.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <latch>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/ByteCountFormatter.h"
#include "Support/ChildProcess.h"
#include "VexlaShared/WidgetSnapshot.h"
#include "VexlaWidget/VexlaWidget.h"

namespace {

namespace fs = std::filesystem;
using vexla::DiskFigures;
using vexla::Entry;
using vexla::Provider;
using vexla::WidgetSnapshot;

// Each latch is created with this count and waited on by exactly this many threads; a thread fewer
// would leave the others blocked for good.
constexpr int kThreads = 12;

widgetkit::TimelineProviderContext context(bool preview) {
    return widgetkit::TimelineProviderContext{preview, widgetkit::WidgetFamily::systemSmall, {}};
}

TEST(Concurrency, ThePlaceholderIsBuiltOnceWhenManyThreadsAskFirst) {
    // A fresh process, so that this really is the first access.
    const auto child = hardening::runInChild(
        [] {
            // The latch holds every thread until the twelfth arrives. Without it the first thread
            // could finish building the placeholder before the last one had even started.
            std::latch start(kThreads);
            // Each thread writes only its own element and the joins come before the reads, so no
            // lock is needed.
            std::vector<foundation::Date> dates(kThreads);
            std::vector<std::thread> threads;
            for (int i = 0; i < kThreads; ++i) {
                threads.emplace_back([&, i] {
                    start.arrive_and_wait();
                    // Half go through the provider's placeholder request, half straight to the record.
                    if (i % 2 == 0) {
                        dates[i] = WidgetSnapshot::placeholder().date;
                    } else {
                        // A missing snapshot leaves a default date, which differs from the
                        // placeholder's and so turns the answer into "many".
                        const Entry entry = Provider().placeholder(context(false));
                        dates[i] = entry.snapshot ? entry.snapshot->date : foundation::Date();
                    }
                });
            }
            for (auto& thread : threads) thread.join();
            // A single distinct date among the twelve, equal to that of a later read, is taken as
            // the sign that all threads saw the same record.
            const std::set<foundation::Date> distinct(dates.begin(), dates.end());
            return distinct.size() == 1 && WidgetSnapshot::placeholder().date == dates.front()
                       ? std::string("one")
                       : std::string("many");
        },
        std::chrono::seconds(60));
    // The child's error text is searched as well as its status, so that a race reported in that
    // separate process fails this test with the report shown.
    EXPECT_TRUE(child.exitedWith(0)) << child.err;
    EXPECT_EQ(child.out, "one");
    EXPECT_EQ(child.err.find("ThreadSanitizer"), std::string::npos) << child.err;
}

TEST(Concurrency, RequestsFromManyThreadsWhileTheFileIsReplaced) {
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/vexla-concurrency-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path home = pattern;
    // This is 2024-05-01T09:30:00Z.
    const auto at = foundation::Date::fromSecondsAndNanoseconds(1714555800, 0);
    // Apart from the date, the two snapshots differ in every field, down to which optional values
    // are absent. An entry mixed from both files therefore matches neither.
    const WidgetSnapshot first(at, 92, 1, 4200000000, 494000000000, 128000000000, std::nullopt);
    const WidgetSnapshot second(at, 41, 7, std::nullopt, 256000000000, 1000, at);
    // Saved before any thread starts, so that even the earliest request finds a file.
    first.save(home);

    // These differ from the disk figures of both snapshots, so an entry that kept its stored
    // figures is counted as wrong.
    const DiskFigures live{1000000000000, 250000000000};
    const vexla::EntrySources sources{[home] { return home; }, [live] { return std::optional(live); }};

    std::atomic<bool> stop{false};
    // The writer begins with `second` because `first` is already in place, and then replaces the
    // file without pause until it is told to stop.
    std::thread writer([&] {
        for (int i = 0; !stop.load(); ++i) (i % 2 == 0 ? second : first).save(home);
    });

    std::atomic<int> wrongCalls{0};
    std::atomic<int> wrongEntries{0};
    std::atomic<int> requests{0};
    std::latch start(kThreads);
    std::vector<std::thread> readers;
    for (int t = 0; t < kThreads; ++t) {
        // `t` is captured by value because the loop goes on changing it. Everything else is
        // captured by reference and stays alive until the joins below.
        readers.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int i = 0; i < 60; ++i) {
                // `calls` and `got` are plain locals that are read as soon as the request returns,
                // so the completion has to have run by then.
                int calls = 0;
                std::optional<Entry> got;
                // Adding the thread number spreads the kinds of request: in every round three of
                // the twelve threads start on each kind. Thread 5 in round 2 gives 7 % 4 = 3, the
                // default case.
                switch ((t + i) % 4) {
                    case 0:
                        Provider::getSnapshot(
                            context(i % 2 == 0),
                            [&](Entry entry) {
                                ++calls;
                                got = std::move(entry);
                            },
                            sources);
                        break;
                    case 1:
                        Provider::getTimeline(
                            context(false),
                            [&](widgetkit::Timeline<Entry> timeline) {
                                ++calls;
                                // A timeline with no entry or with several leaves `got` empty,
                                // which is counted below as a wrong entry.
                                if (timeline.entries.size() == 1) got = timeline.entries.front();
                            },
                            sources);
                        break;
                    case 2:
                        // The provider the host holds, against the real home and volume: only the
                        // contract is checked here, not the content.
                        Provider().getTimeline(context(false), [&](widgetkit::Timeline<Entry>) { ++calls; });
                        // The timeline's entries are dropped above, so the placeholder supplies
                        // the entry that the checks below need.
                        got = Provider().placeholder(context(false));
                        break;
                    default:
                        Provider().getSnapshot(context(true), [&](Entry entry) {
                            ++calls;
                            got = std::move(entry);
                        });
                        break;
                }
                ++requests;
                if (calls != 1) ++wrongCalls;
                if (!got) {
                    ++wrongEntries;
                    continue;
                }
                // Only kinds 0 and 1 read through the test's own sources; the other two depend on
                // the machine, so their content cannot be predicted.
                if ((t + i) % 4 <= 1) {
                    // Always one of the two files, whole, with the live figures put in.
                    const bool whole =
                        got->snapshot && (got->snapshot->hasSameContent(WidgetSnapshot(
                                              first.date, first.healthScore, first.issueCount, first.safeJunk,
                                              live.total, live.free, first.lastClean)) ||
                                          got->snapshot->hasSameContent(WidgetSnapshot(
                                              second.date, second.healthScore, second.issueCount,
                                              second.safeJunk, live.total, live.free, second.lastClean)));
                    if (!whole) ++wrongEntries;
                }
                // What the views do with an entry: grade title and byte counts, on this thread.
                if (got->snapshot) {
                    (void)got->snapshot->grade().title();
                    (void)foundation::ByteCountFormatter::stringFromByteCount(
                        got->snapshot->diskFree, foundation::ByteCountFormatter::CountStyle::file);
                }
            }
        });
    }
    // The readers finish first so that the file keeps being replaced during all their requests.
    // The writer must have ended before the folder is removed, or it could still be saving into
    // it.
    for (auto& reader : readers) reader.join();
    stop = true;
    writer.join();
    fs::remove_all(home);

    // 12 threads times 60 rounds make 720 requests, which shows that no reader left its loop
    // early.
    EXPECT_EQ(requests.load(), kThreads * 60);
    EXPECT_EQ(wrongCalls.load(), 0) << "every completion is called exactly once";
    EXPECT_EQ(wrongEntries.load(), 0) << "every entry holds one of the written snapshots, whole";
}

}  // namespace
