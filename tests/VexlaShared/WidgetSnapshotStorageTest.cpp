/*
 * Checks how a snapshot reaches disk and comes back, by running save and load on real folders in
 * throwaway homes. A test typically puts the folder into some state, calls save, and judges the
 * outcome through load or the raw bytes, since no result of save is looked at here. Failure shows
 * as an empty load result or as older content left untouched. The test that changes $HOME puts it
 * back before checking.
 */
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Foundation/FileIO.h"
#include "Foundation/UserDatabase.h"
#include "Support/SnapshotTestSupport.h"
#include "VexlaShared/WidgetSnapshot.h"

namespace {

using foundation::Date;
using snapshot_test::kMay1;
using snapshot_test::sampleSnapshot;
using snapshot_test::TemporaryHome;
using vexla::WidgetSnapshot;

std::filesystem::path folderOf(const std::filesystem::path& home) {
    return WidgetSnapshot::file(home).parent_path();
}

// The folders come first because an output stream does not create them. The stream is a temporary,
// so it is flushed and closed at the end of its statement and the bytes are readable once this
// returns.
void writePlain(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(WidgetSnapshotStorage, FileIsBelowHomeWithOneSeparator) {
    EXPECT_EQ(vexla::kWidgetSnapshotRelativePath, "Library/Application Support/Vexla/widget.json");
    const std::filesystem::path expected = "/home/ann/Library/Application Support/Vexla/widget.json";
    for (const char* home : {"/home/ann", "/home/ann/", "/home/ann//"}) {
        // Compared as native strings: path equality goes element by element and would accept
        // "/home/ann//Library" as equal to "/home/ann/Library", hiding a doubled separator.
        EXPECT_EQ(WidgetSnapshot::file(home).native(), expected.native()) << home;
    }
    // Here the home is nothing but a separator: trimming it must not lose the leading slash, and
    // joining must not double it.
    EXPECT_EQ(WidgetSnapshot::file("/").native(), "/Library/Application Support/Vexla/widget.json");
    EXPECT_EQ(WidgetSnapshot::file("/home/ann").filename(), "widget.json");
}

TEST(WidgetSnapshotStorage, RealHomeComesFromTheUserDatabase) {
    const auto fromDatabase = foundation::homeDirectoryOfUser(::getuid());
    const char* oldHome = std::getenv("HOME");
    const std::string saved = oldHome != nullptr ? oldHome : "";
    ::setenv("HOME", "/sandbox/container", 1);
    const std::filesystem::path home = WidgetSnapshot::realHome();
    // $HOME goes back to its old value, or to unset, before the expectation, so a failure cannot
    // leak the sandbox value into later tests of this process.
    if (oldHome != nullptr) {
        ::setenv("HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("HOME");
    }
    // With an entry, the container's $HOME is not used; without one, it is the fallback.
    EXPECT_EQ(home, fromDatabase ? std::filesystem::path(*fromDatabase) : "/sandbox/container");
}

TEST(WidgetSnapshotStorage, SaveCreatesTheChainAndLoadReadsItBack) {
    const TemporaryHome home;
    EXPECT_FALSE(WidgetSnapshot::load(home.path()));  // no folder yet

    WidgetSnapshot snapshot = sampleSnapshot();
    // Both dates get a fraction to show that it is cut downwards: 09:30:00.9 becomes 09:30:00, and
    // 3600.5 seconds before 09:30:00 is 08:29:59.5, which becomes 08:29:59.
    snapshot.date = kMay1.addingTimeInterval(0.9);
    snapshot.lastClean = kMay1.addingTimeInterval(-3600.5);
    snapshot.save(home.path());

    EXPECT_TRUE(std::filesystem::is_directory(home.path() / "Library" / "Application Support" / "Vexla"));
    const auto loaded = WidgetSnapshot::load(home.path());
    ASSERT_TRUE(loaded);
    WidgetSnapshot expected = snapshot;
    expected.date = snapshot.date.wholeSeconds();
    expected.lastClean = snapshot.lastClean->wholeSeconds();
    EXPECT_EQ(*loaded, expected);
    EXPECT_EQ(foundation::readWholeFile(WidgetSnapshot::file(home.path())),
              R"({"date":"2024-05-01T09:30:00Z","healthScore":92,"issueCount":1,"safeJunk":4200000000,)"
              R"("diskTotal":494000000000,"diskFree":128000000000,"lastClean":"2024-05-01T08:29:59Z"})");
    // Loading via a trailing separator reads the same file.
    EXPECT_EQ(WidgetSnapshot::load(home.path().string() + "/"), loaded);
}

TEST(WidgetSnapshotStorage, LoadReadsTheFileUnderAHomeOfAnyLength) {
    // The path is built in a fixed buffer when it fits and on the heap when not: both sides of it.
    const TemporaryHome base;
    // What file() adds to a home: the relative path and one separator, 45 + 1 = 46 bytes. A total
    // of 512 therefore needs a home of 466 bytes.
    const std::size_t relative = vexla::kWidgetSnapshotRelativePath.size() + 1;
    for (const std::size_t total : {std::size_t{300}, std::size_t{511}, std::size_t{512}, std::size_t{900}}) {
        std::string home = (base.path() / std::to_string(total)).string();
        while (home.size() + relative < total) {
            const std::size_t remaining = total - relative - home.size();
            home += '/';
            // Names are kept short because common file systems allow at most 255 bytes each. With
            // 824 bytes remaining, three steps take 201 each, slash included, and the last takes
            // 221. A step of 201 happens only above 250, so it leaves at least 50 bytes and cannot
            // strand a lone slash.
            home.append(remaining > 250 ? 200 : remaining - 1, 'x');
        }
        ASSERT_EQ(WidgetSnapshot::file(home).native().size(), total);
        const WidgetSnapshot snapshot = sampleSnapshot();
        snapshot.save(home);
        EXPECT_EQ(WidgetSnapshot::load(home), snapshot) << total;
        EXPECT_EQ(WidgetSnapshot::load(home + "/"), snapshot) << total;
    }
}

TEST(WidgetSnapshotStorage, SaveReplacesTheFileWholeEveryTime) {
    const TemporaryHome home;
    const auto file = WidgetSnapshot::file(home.path());
    // The old content is far longer than a snapshot, so writing over it without truncating would
    // leave a tail that breaks the decode.
    writePlain(file, std::string(4000, ' ') + "{\"old\":true}");
    const WidgetSnapshot snapshot = sampleSnapshot();
    snapshot.save(home.path());
    EXPECT_EQ(WidgetSnapshot::load(home.path()), snapshot);
    const auto first = foundation::readWholeFile(file);

    writePlain(file, "garbage");
    snapshot.save(home.path());  // the same snapshot is written again, not skipped
    EXPECT_EQ(foundation::readWholeFile(file), first);

    WidgetSnapshot changed = snapshot;
    changed.safeJunk.reset();
    changed.save(home.path());
    EXPECT_EQ(WidgetSnapshot::load(home.path()), changed);
    // Only the file remains in the folder: no temporary file is left behind.
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
        ++count;
    }
    EXPECT_EQ(count, 1U);
}

TEST(WidgetSnapshotStorage, SaveWhereNothingCanBeCreatedChangesNothing) {
    const TemporaryHome home;
    // "Library" is a regular file, so the chain cannot be made: this stops root as well.
    writePlain(home.path() / "Library", "a file");
    sampleSnapshot().save(home.path());
    EXPECT_EQ(foundation::readWholeFile(home.path() / "Library"), "a file");
    EXPECT_FALSE(WidgetSnapshot::load(home.path()));
    // A folder where the file should be.
    const TemporaryHome other;
    // The subfolder makes the blocking folder non-empty, so neither a rename over it nor a plain
    // remove can clear it away.
    std::filesystem::create_directories(WidgetSnapshot::file(other.path()) / "inside");
    sampleSnapshot().save(other.path());
    EXPECT_TRUE(std::filesystem::is_directory(WidgetSnapshot::file(other.path()) / "inside"));
}

TEST(WidgetSnapshotStorage, SaveIntoAReadOnlyFolderKeepsTheOldFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root; covered by the file-in-the-way case";
    const TemporaryHome home;
    const WidgetSnapshot old = sampleSnapshot();
    old.save(home.path());
    // Creating or renaming an entry needs write permission on the folder, not on the file, so this
    // blocks a replacement. Execute permission stays because load must still pass through the
    // folder to reach the file.
    std::filesystem::permissions(folderOf(home.path()),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    WidgetSnapshot changed = old;
    changed.healthScore = 10;
    changed.save(home.path());
    EXPECT_EQ(WidgetSnapshot::load(home.path()), old);
}

TEST(WidgetSnapshotStorage, LoadGivesAbsentForAnythingButAGoodFile) {
    struct Case {
        const char* what;
        void (*prepare)(const std::filesystem::path& file);
    };
    const Case cases[] = {
        {"folder without the file",
         [](const std::filesystem::path& file) { std::filesystem::create_directories(file.parent_path()); }},
        {"empty file", [](const std::filesystem::path& file) { writePlain(file, ""); }},
        {"invalid JSON", [](const std::filesystem::path& file) { writePlain(file, "{\"date\":"); }},
        {"required key missing",
         [](const std::filesystem::path& file) {
             // safeJunk is left out as well but is optional, so the missing issueCount alone makes
             // this unreadable.
             writePlain(file,
                        R"({"date":"2024-05-01T09:30:00Z","healthScore":92,"diskTotal":1,"diskFree":1})");
         }},
        {"FIFO",
         [](const std::filesystem::path& file) {
             // Nothing writes to the FIFO, so a plain blocking open for reading would wait for
             // ever and hang the test instead of failing it.
             std::filesystem::create_directories(file.parent_path());
             ::mkfifo(file.c_str(), 0644);
         }},
        {"directory", [](const std::filesystem::path& file) { std::filesystem::create_directories(file); }},
        {"symlink to a device",
         [](const std::filesystem::path& file) {
             // /dev/zero never reaches end of file, so reading until the end would not finish.
             std::filesystem::create_directories(file.parent_path());
             std::filesystem::create_symlink("/dev/zero", file);
         }},
        {"2 MiB file",
         [](const std::filesystem::path& file) {
             // A valid snapshot padded with white space: only its size makes it unreadable.
             writePlain(file,
                        snapshot_test::encode(sampleSnapshot()).value() + std::string(2 * 1024 * 1024, ' '));
         }},
    };
    for (const Case& c : cases) {
        const TemporaryHome home;
        c.prepare(WidgetSnapshot::file(home.path()));
        EXPECT_FALSE(WidgetSnapshot::load(home.path())) << c.what;
    }
}

}  // namespace
