/*
 * Drives ReloadTriggers with real dates, signals sent to the test process itself, and changes to
 * folders under a temporary home. The handlers write into a Recorded, which the tests read while
 * they run the main loop by hand. Where a reload is due, a test waits for it with iterateUntil.
 * Where the count must be exact, it then runs the loop for kQuiet so that a surplus reload has
 * time to show. The folder tests share a fixture that owns the home and the triggers, and their
 * case loops reset the record and the folders before starting a watch.
 */
#include "WidgetKit/Host/Desktop/ReloadTriggers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "Support/MainLoopSupport.h"
#include "Support/TemporaryFolder.h"

namespace widgetkit {
namespace {

using namespace std::chrono_literals;
using foundation::Date;
using main_loop::iterateFor;
using main_loop::iterateUntil;
namespace fs = std::filesystem;

// Bounds a wait for something that should come at once; never reached when the code works.
constexpr auto kDeadline = 5s;
// Long enough past a fold for a second reload to have come if one were due.
constexpr auto kQuiet = 700ms;

// What the triggers asked for, and when.
struct Recorded {
    // Grows in step with `times`: the same index in both is the same reload.
    std::vector<std::string> reloads;
    std::vector<Date> times;
    int stops = 0;
    // Runs inside the reload handler once the reload is recorded, so `reloads.size()` already
    // counts the reload in progress. Empty means the handler only records.
    std::function<void(const std::string&)> duringReload;

    // The handlers hold `this`, so the Recorded must stay where it is and outlive the triggers
    // given them. Assigning a fresh value to it is fine, since its address stays the same.
    ReloadHandlers handlers() {
        return {[this](const PassReason& reason) {
                    reloads.push_back(reason.text);
                    times.push_back(Date::now());
                    if (duringReload) duringReload(reason.text);
                },
                [this] { ++stops; }};
    }
};

// The stream is a temporary, closed at the end of the statement, so the text has left its buffer
// before the next step of a test. The parent folder must exist, as opening a stream creates no
// folders.
void write(const fs::path& file, std::string_view text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

TEST(ReloadTriggersTest, TheReloadDateFiresOnceFromTheLoopAndNeverEarly) {
    const struct {
        const char* why;
        std::vector<std::optional<double>> dates;  // set one after the other; absent clears
        // With this set, 0.0 is the epoch itself and -1e9 a date well before it; otherwise -10.0
        // is ten seconds ago.
        bool sinceEpoch;                           // the dates count from 1970, not from now
        bool fires;
    } cases[] = {
        {"a moment ahead", {0.3}, false, true},
        {"already past", {-10.0}, false, true},
        {"the epoch itself (a zero expiry would disarm the timer)", {0.0}, true, true},
        {"before the epoch", {-1e9}, true, true},
        {"far ahead", {3600.0}, false, false},
        {"cleared", {0.2, std::nullopt}, false, false},
        {"moved later", {-10.0, 3600.0}, false, false},
        {"moved sooner", {3600.0, 0.2}, false, true},
    };
    const TemporaryFolder home("reload-home");
    for (const auto& c : cases) {
        Recorded recorded;
        ReloadTriggers triggers({}, home.path(), nullptr, recorded.handlers());
        const Date origin = c.sinceEpoch ? Date() : Date::now();
        std::optional<Date> last;
        for (const auto& seconds : c.dates) {
            // Ends as the date in force, the one a reload is later measured against. An absent
            // entry passes nullopt on, which clears the date set before it.
            last = seconds ? std::optional(origin.addingTimeInterval(*seconds)) : std::nullopt;
            triggers.reloadAt(last);
        }
        // The loop has not run since the triggers were made, so a date already past that reloaded
        // synchronously would show up here.
        EXPECT_TRUE(recorded.reloads.empty()) << c.why << ": fired from inside reloadAt";
        if (c.fires) {
            // An assertion, not an expectation, because the next lines call front(), which needs a
            // non-empty vector.
            ASSERT_TRUE(iterateUntil([&] { return !recorded.reloads.empty(); }, kDeadline)) << c.why;
            EXPECT_EQ(recorded.reloads.front(), "the reload date") << c.why;
            EXPECT_GE(recorded.times.front(), *last) << c.why;
        }
        // Longer than the short dates in the table: a 0.2 s date that survived being cleared would
        // fire within these 0.7 s, while one 3600 s ahead stays out of reach.
        iterateFor(kQuiet);
        EXPECT_EQ(recorded.reloads.size(), c.fires ? 1U : 0U) << c.why;
    }
}

TEST(ReloadTriggersTest, SignalsReloadOrStop) {
    const struct {
        int signal;
        std::vector<std::string> reloads;
        int stops;
    } cases[] = {
        {SIGHUP, {"SIGHUP"}, 0},
        {SIGINT, {}, 1},
        {SIGTERM, {}, 1},
    };
    const TemporaryFolder home("reload-home");
    for (const auto& c : cases) {
        Recorded recorded;
        // Must exist before the signal is sent, since the default action of these three signals
        // ends the process.
        const ReloadTriggers triggers({}, home.path(), nullptr, recorded.handlers());
        ASSERT_EQ(kill(getpid(), c.signal), 0);
        // Waits for either outcome, so a signal that reaches the wrong handler ends the wait at
        // once and is reported by the comparisons below.
        EXPECT_TRUE(iterateUntil([&] { return !recorded.reloads.empty() || recorded.stops > 0; }, kDeadline))
            << strsignal(c.signal);
        EXPECT_EQ(recorded.reloads, c.reloads) << strsignal(c.signal);
        EXPECT_EQ(recorded.stops, c.stops) << strsignal(c.signal);
    }
}

TEST(ReloadTriggersTest, AReloadDuringAReloadComesAfterIt) {
    // A handler that runs the loop itself (as a render waiting for the extension does) is not entered
    // again from inside; what came meanwhile is one reload once it has returned.
    const TemporaryFolder home("reload-home");
    Recorded recorded;
    std::vector<std::string> steps;
    recorded.duringReload = [&](const std::string& reason) {
        steps.push_back("enter " + reason);
        // True during the first reload alone, as the handler records before calling this. The
        // reload that follows sends no signals, so the chain ends at two.
        if (recorded.reloads.size() == 1) {
            kill(getpid(), SIGHUP);
            kill(getpid(), SIGHUP);
            // Runs the loop from inside the handler, giving the signals their chance to come in. A
            // nested call would put "enter SIGHUP" ahead of "leave the reload date" in `steps`.
            iterateFor(200ms);
        }
        steps.push_back("leave " + reason);
    };
    ReloadTriggers triggers({}, home.path(), nullptr, recorded.handlers());
    triggers.reloadAt(Date::now().addingTimeInterval(-1));
    ASSERT_TRUE(iterateUntil([&] { return recorded.reloads.size() == 2; }, kDeadline));
    // Were the two signals not folded into one reload, a third would come here and add its own
    // pair of steps.
    iterateFor(kQuiet);
    EXPECT_EQ(steps, (std::vector<std::string>{"enter the reload date", "leave the reload date",
                                               "enter SIGHUP", "leave SIGHUP"}));
}

// A home whose widget reads Library/Application Support/Vexla, watched from the start of a test.
class FolderWatchTest : public ::testing::Test {
  protected:
    [[nodiscard]] fs::path folder() const {
        return home_.path() / "Library" / "Application Support" / "Vexla";
    }
    [[nodiscard]] const fs::path& home() const { return home_.path(); }
    // Names the data folder even when the change was to a folder above it, such as its parent
    // being swapped for a link.
    [[nodiscard]] std::string reason() const { return "a change in '" + folder().string() + "'"; }

    void watch() {
        triggers_ =
            std::make_unique<ReloadTriggers>(std::vector{folder()}, home(), nullptr, recorded.handlers());
    }
    // Called before a case loop clears the folders for its next case, so that the clearing is not
    // taken for a change.
    void stopWatching() { triggers_.reset(); }

    Recorded recorded;

  private:
    // Members are destroyed in reverse order: the triggers go first, then the home they watch, and
    // last `recorded`, which their handlers point to.
    TemporaryFolder home_{"reload-home"};
    std::unique_ptr<ReloadTriggers> triggers_;
};

TEST_F(FolderWatchTest, ChangesInTheFolderReloadOncePerBurstAndOthersNever) {
    using Step = std::function<void(const fs::path& home, const fs::path& folder)>;
    const struct {
        const char* why;
        bool folderBefore;        // the folder, with a widget.json, exists before the watch starts
        std::vector<Step> steps;  // 50 ms apart
        std::size_t reloads;
    } cases[] = {
        {"the folders made later at once, then the file",
         false,
         {[](const fs::path&, const fs::path& folder) {
             // Folders and file come without a turn of the loop in between, so the triggers first
             // get to react when the whole chain is already there.
             fs::create_directories(folder);
             write(folder / "widget.json", "{}");
         }},
         1},
        {"the folders made one by one, then the file",
         false,
         {[](const fs::path& home, const fs::path&) { fs::create_directory(home / "Library"); },
          [](const fs::path& home, const fs::path&) {
              fs::create_directory(home / "Library/Application Support");
          },
          [](const fs::path&, const fs::path& folder) { fs::create_directory(folder); },
          [](const fs::path&, const fs::path& folder) { write(folder / "widget.json", "{}"); }},
         1},
        {"the folder moved in whole",
         false,
         {[](const fs::path& home, const fs::path& folder) {
              // Built outside the watched path and moved in by the next step, so widget.json is
              // never written at its final place; the rename alone must count.
              fs::create_directories(home / "staging" / "Vexla");
              write(home / "staging" / "Vexla" / "widget.json", "{}");
              fs::create_directories(folder.parent_path());
          },
          [](const fs::path& home, const fs::path& folder) {
              fs::rename(home / "staging" / "Vexla", folder);
          }},
         1},
        {"two writes 50 ms apart",
         true,
         {[](const fs::path&, const fs::path& folder) { write(folder / "widget.json", "{\"a\":1}"); },
          [](const fs::path&, const fs::path& folder) { write(folder / "widget.json", "{\"a\":2}"); }},
         1},
        {"an atomic save: a temporary file renamed over the file",
         true,
         {[](const fs::path&, const fs::path& folder) {
             // Creating, writing and renaming are several changes inside the watched folder, yet
             // they make one burst and one reload.
             write(folder / ".widget.json.tmp", "{\"a\":3}");
             fs::rename(folder / ".widget.json.tmp", folder / "widget.json");
         }},
         1},
        {"the file deleted",
         true,
         {[](const fs::path&, const fs::path& folder) { fs::remove(folder / "widget.json"); }},
         1},
        {"a file in the home",
         true,
         {[](const fs::path& home, const fs::path&) { write(home / "notes", "x"); }},
         0},
        {"a file in the home while the folder is missing",
         false,
         {[](const fs::path& home, const fs::path&) { write(home / "notes", "x"); }},
         0},
        {"only its parents made",
         false,
         {[](const fs::path&, const fs::path& folder) { fs::create_directories(folder.parent_path()); }},
         0},
        {"a file in a folder beside it",
         true,
         {[](const fs::path&, const fs::path& folder) {
             fs::create_directory(folder.parent_path() / "Other");
             write(folder.parent_path() / "Other" / "widget.json", "{}");
         }},
         0},
    };
    for (const auto& c : cases) {
        recorded = {};
        // The cases share one home, so what the last one left must go before the watch starts.
        fs::remove_all(home() / "Library");
        if (c.folderBefore) {
            fs::create_directories(folder());
            write(folder() / "widget.json", "{}");
        }
        watch();
        for (std::size_t step = 0; step < c.steps.size(); ++step) {
            // Runs the loop between steps, so the triggers meet the half-made chain. Four steps
            // span about 150 ms and still count as one burst.
            if (step > 0) iterateFor(50ms);
            c.steps[step](home(), folder());
        }
        if (c.reloads > 0) {
            EXPECT_TRUE(iterateUntil([&] { return !recorded.reloads.empty(); }, kDeadline)) << c.why;
        }
        // Where no reload is expected, this is the whole test: nothing may come while the loop
        // runs.
        iterateFor(kQuiet);
        EXPECT_EQ(recorded.reloads, std::vector<std::string>(c.reloads, reason())) << c.why;
        stopWatching();
    }
}

TEST_F(FolderWatchTest, AFolderDeletedAndMadeAgainIsWatchedAgain) {
    fs::create_directories(folder());
    write(folder() / "widget.json", "{}");
    watch();
    // Takes the file, the folder and both its parents in one call, which must still come to one
    // reload.
    fs::remove_all(home() / "Library");
    ASSERT_TRUE(iterateUntil([&] { return recorded.reloads.size() == 1; }, kDeadline));
    iterateFor(kQuiet);
    // The folder counts as a change even without a file in it, unlike the case above where only
    // its parents are made.
    fs::create_directories(folder());
    ASSERT_TRUE(iterateUntil([&] { return recorded.reloads.size() == 2; }, kDeadline));
    iterateFor(kQuiet);
    // Shows that the new folder itself is watched, not just its appearance noticed.
    write(folder() / "widget.json", "{\"a\":1}");
    ASSERT_TRUE(iterateUntil([&] { return recorded.reloads.size() == 3; }, kDeadline));
    iterateFor(kQuiet);
    EXPECT_EQ(recorded.reloads, std::vector<std::string>(3, reason()));
}

TEST_F(FolderWatchTest, TheWatchFollowsAFolderSwappedForALinkAndBack) {
    // Each swap of a component for a link to another folder, or back, is itself a change; a write to
    // widget.json after it, wherever the chain now leads, is one more.
    using Swap = std::function<void(const fs::path& home, const fs::path& folder)>;
    const auto replaceByLink = [](const fs::path& at, const fs::path& target, const fs::path& kept) {
        // The folder has to move away first, as a link cannot be made where a name is taken. Its
        // contents live on at `kept` for a later swap.
        fs::rename(at, kept);
        fs::create_directory_symlink(target, at);
    };
    const auto replaceLinkByFolder = [](const fs::path& at, const fs::path& kept) {
        // Removes the link itself and leaves its target alone, which frees the name for the kept
        // folder.
        fs::remove(at);
        fs::rename(kept, at);
    };
    const auto retarget = [](const fs::path& at, const fs::path& target) {
        // As a program swaps a link in place: a new link renamed over the old one.
        const fs::path staged = at.parent_path() / ".link.tmp";
        // Made beside the old link, so the rename stays within one folder and replaces the link in
        // a single step, with no moment when the name is missing.
        fs::create_directory_symlink(target, staged);
        fs::rename(staged, at);
    };
    const struct {
        const char* why;
        std::vector<Swap> swaps;  // each followed by a write to widget.json through the chain
    } cases[] = {
        {"the data folder: link in, link out",
         {[&](const fs::path& home, const fs::path& folder) {
              replaceByLink(folder, home / "elsewhere" / "Vexla", home / "kept");
          },
          [&](const fs::path& home, const fs::path& folder) { replaceLinkByFolder(folder, home / "kept"); },
          [&](const fs::path& home, const fs::path& folder) {
              replaceByLink(folder, home / "elsewhere" / "Vexla", home / "kept");
          }}},
        {"the data folder's link moved to another target and back",
         {[&](const fs::path& home, const fs::path& folder) {
              replaceByLink(folder, home / "elsewhere" / "Vexla", home / "kept");
          },
          [&](const fs::path& home, const fs::path& folder) { retarget(folder, home / "kept"); },
          [&](const fs::path& home, const fs::path& folder) {
              retarget(folder, home / "elsewhere" / "Vexla");
          }}},
        {"a folder above it: link in, link out",
         {[&](const fs::path& home, const fs::path& folder) {
              // Here the link stands in for Application Support, so the unchanged path of the data
              // folder now resolves to elsewhere/Vexla.
              replaceByLink(folder.parent_path(), home / "elsewhere", home / "kept");
          },
          [&](const fs::path& home, const fs::path& folder) {
              replaceLinkByFolder(folder.parent_path(), home / "kept");
          }}},
    };
    for (const auto& c : cases) {
        recorded = {};
        // Removing a tree does not follow links in it, so the targets outside Library need
        // removals of their own.
        fs::remove_all(home() / "Library");
        fs::remove_all(home() / "elsewhere");
        fs::remove_all(home() / "kept");
        fs::create_directories(folder());
        fs::create_directories(home() / "elsewhere" / "Vexla");
        write(folder() / "widget.json", "{}");
        write(home() / "elsewhere" / "Vexla" / "widget.json", "{}");
        watch();
        std::size_t expected = 0;
        for (std::size_t step = 0; step < c.swaps.size(); ++step) {
            c.swaps[step](home(), folder());
            // Goes up twice a round, once for the swap and once for the write: three swaps end at
            // 6, two at 4.
            ++expected;
            EXPECT_TRUE(iterateUntil([&] { return recorded.reloads.size() == expected; }, kDeadline))
                << c.why << ": swap " << step;
            // Lets the swap's burst end first. A write that came too soon would fold into the same
            // reload, and the count would stay one short.
            iterateFor(kQuiet);
            // Goes through whatever links the path now holds, so a watch still on the previous
            // folder would miss it.
            write(folder() / "widget.json", "{\"step\":" + std::to_string(step) + "}");
            ++expected;
            EXPECT_TRUE(iterateUntil([&] { return recorded.reloads.size() == expected; }, kDeadline))
                << c.why << ": the write after swap " << step;
            iterateFor(kQuiet);
        }
        EXPECT_EQ(recorded.reloads, std::vector<std::string>(expected, reason())) << c.why;
        stopWatching();
    }
}

}  // namespace
}  // namespace widgetkit
