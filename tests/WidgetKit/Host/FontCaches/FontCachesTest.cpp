// When the host rebuilds the user's font caches: only with a font folder, and then only when there
// is no stamped build, the cache folder is gone, or a font folder, a folder in it or the cache
// folder changed after the stamp. The rebuild itself, by a user who added a font, is in
// tests/VexlaWidget/FontCachesTest.cpp.
#include "WidgetKit/Host/FontCaches/FontCaches.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Support/TemporaryFolder.h"

namespace widgetkit {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Holds the folders the staleness check looks at, all inside a temporary folder. Tests call
// upToDate to get a state that needs no rebuild, then alter one thing and ask again.
class FontCacheStaleness : public ::testing::Test {
  protected:
    // Only names the paths. Nothing exists on disk until a test makes it, which the test without
    // font folders relies on.
    void SetUp() override {
        folders = {{root / "data/fonts", root / "home/.fonts"},
                   root / "cache/fontconfig",
                   root / "cache/program/font-caches"};
    }
    // A font folder, the cache folder and a stamp, the folders an hour older than the stamp.
    void upToDate() {
        // Only the first font folder is made. The second stays absent, so the up-to-date state
        // also shows that a missing font folder is no reason to rebuild.
        fs::create_directories(folders.fontFolders.front() / "sub");
        fs::create_directories(folders.cacheFolder);
        fs::create_directories(folders.stamp.parent_path());
        std::ofstream(folders.stamp).put('\n');
        // Read back from the file instead of taken from a clock, so later times are set relative
        // to what the file system really stored.
        stamped = fs::last_write_time(folders.stamp);
        for (const fs::path& folder :
             {folders.fontFolders.front(), folders.fontFolders.front() / "sub", folders.cacheFolder}) {
            // Done after everything has been created, because making "sub" updates its parent's
            // time and would undo an earlier setting.
            fs::last_write_time(folder, stamped - 1h);
        }
    }

    // Must be declared before root, which is initialised from its path.
    TemporaryFolder temporary{"font-caches-test"};
    fs::path root = temporary.path();
    FontCacheFolders folders;
    fs::file_time_type stamped;
};

TEST_F(FontCacheStaleness, NothingToDoWithoutFontFolders) {
    EXPECT_FALSE(fontCachesMayBeStale(folders));
    // A cache folder without a stamp would count as stale if there were fonts; with no font folder
    // it still does not.
    fs::create_directories(folders.cacheFolder);
    EXPECT_FALSE(fontCachesMayBeStale(folders));
    EXPECT_EQ(refreshFontCaches(folders), std::nullopt);
    EXPECT_FALSE(fs::exists(folders.stamp)) << "nothing was built, so nothing is stamped";
}

TEST_F(FontCacheStaleness, UpToDateUntilSomethingChangesAfterTheStamp) {
    upToDate();
    EXPECT_FALSE(fontCachesMayBeStale(folders));

    struct Change {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; the folders and
        // the stamp's time are passed in.
        void (*make)(const FontCacheFolders&, fs::file_time_type);
    };
    const Change changes[] = {
        {"a font added", [](const FontCacheFolders& f,
                            fs::file_time_type t) { fs::last_write_time(f.fontFolders.front(), t + 1s); }},
        {"a font added in a folder of fonts",
         [](const FontCacheFolders& f, fs::file_time_type t) {
             // The parent folder stays an hour older than the stamp, so this is noticed only by
             // looking into the folders below it.
             fs::last_write_time(f.fontFolders.front() / "sub", t + 1s);
         }},
        {"a second font folder made later",
         [](const FontCacheFolders& f, fs::file_time_type t) {
             fs::create_directories(f.fontFolders.back());
             // The time is set outright, one second past the stamp, so the result does not hang on
             // how finely the file system keeps times.
             fs::last_write_time(f.fontFolders.back(), t + 1s);
         }},
        {"caches removed",
         [](const FontCacheFolders& f, fs::file_time_type t) { fs::last_write_time(f.cacheFolder, t + 1s); }},
        {"the cache folder removed",
         [](const FontCacheFolders& f, fs::file_time_type) { fs::remove_all(f.cacheFolder); }},
        {"no stamp", [](const FontCacheFolders& f, fs::file_time_type) { fs::remove(f.stamp); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        // Rebuilds the up-to-date state each round, bringing back a stamp or cache folder that the
        // previous change removed.
        upToDate();
        // upToDate does not touch the second font folder. Left over from an earlier change, it
        // could make the later cases stale for the wrong reason.
        fs::remove_all(folders.fontFolders.back());
        change.make(folders, stamped);
        EXPECT_TRUE(fontCachesMayBeStale(folders));
    }
}

TEST(FontCacheFolders, FollowTheEnvironmentAsFontconfigDoes) {
    const char* home = std::getenv("HOME");
    // Copied at once, since the setenv below may invalidate the pointer getenv gave.
    const std::string savedHome = home != nullptr ? home : "";
    ::setenv("HOME", "/home/someone", 1);
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    ::setenv("XDG_CACHE_HOME", "/var/cache-of-someone", 1);
    // The relative XDG_DATA_HOME is ignored, so the first font folder comes from HOME, while the
    // absolute XDG_CACHE_HOME is used for both the cache folder and the stamp.
    const auto folders = fontCacheFoldersFromEnvironment("program");
    ASSERT_TRUE(folders);
    EXPECT_EQ(folders->fontFolders,
              (std::vector<fs::path>{"/home/someone/.local/share/fonts", "/home/someone/.fonts"}));
    EXPECT_EQ(folders->cacheFolder, "/var/cache-of-someone/fontconfig");
    EXPECT_EQ(folders->stamp, "/var/cache-of-someone/program/font-caches");
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_CACHE_HOME");
    ::unsetenv("HOME");
    // With neither HOME nor the XDG variables there is no base for the paths, so there is no
    // result.
    EXPECT_FALSE(fontCacheFoldersFromEnvironment("program").has_value());
    if (!savedHome.empty()) ::setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
}  // namespace widgetkit
