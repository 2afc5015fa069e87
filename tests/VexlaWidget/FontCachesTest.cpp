// A user who added a font to ~/.local/share/fonts, and has no font cache yet: the host builds the
// caches before it starts the confined extension, which may write nowhere, so the extension finds
// them and fontconfig has nothing to complain about; a font added later is cached on the next run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Support/ThrowawayUser.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class UserFonts : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!user.available()) GTEST_SKIP() << "needs root to make a throwaway user";
        if (!fs::exists(kFont)) GTEST_SKIP() << "needs fonts-dejavu-core";
        program = user.install(VEXLA_WIDGET_BINARY);
        fs::create_directories(fonts());
        fs::copy_file(kFont, fonts() / "Added.ttf");
        user.ownHome();
    }

    fs::path fonts() const { return user.home() / ".local/share/fonts"; }
    fs::path caches() const { return user.home() / ".cache/fontconfig"; }

    // Renders as the user, with the user's own HOME, as a desktop session would start it.
    hardening::ChildResult render() const {
        hardening::ProgramOptions options;
        options.uid = user.uid();
        options.gid = user.gid();
        options.environment = {"HOME=" + user.home().string(), "PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
        return hardening::runProgram(
            {program.string(), "render", "--family", "medium", "--out", (user.home() / "out.png").string()},
            options);
    }

    std::size_t cacheFiles() const {
        std::size_t count = 0;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(caches(), error)) {
            count += entry.path().string().ends_with(".cache-8") ? 1 : 0;
        }
        return count;
    }

    hardening::ThrowawayUser user;
    fs::path program;
};

TEST_F(UserFonts, AreCachedByTheHostBeforeTheExtensionReadsThem) {
    ASSERT_FALSE(fs::exists(caches()));
    const hardening::ChildResult first = render();
    ASSERT_TRUE(first.exitedWith(0)) << first.err;
    EXPECT_EQ(first.err, "") << "the extension found no cache it could use";
    EXPECT_GE(cacheFiles(), 1U);
    const fs::path stamp = user.home() / ".cache" / program.filename() / "font-caches";
    ASSERT_TRUE(fs::exists(stamp));
    const fs::file_time_type stamped = fs::last_write_time(stamp);

    // Up to date: the next run builds nothing.
    const hardening::ChildResult second = render();
    ASSERT_TRUE(second.exitedWith(0)) << second.err;
    EXPECT_EQ(second.err, "");
    EXPECT_EQ(fs::last_write_time(stamp), stamped);

    // A font in a folder of its own, added later: cached before the next extension starts.
    fs::create_directories(fonts() / "more");
    fs::copy_file(kFont, fonts() / "more" / "AlsoAdded.ttf");
    user.ownHome();
    const hardening::ChildResult third = render();
    ASSERT_TRUE(third.exitedWith(0)) << third.err;
    EXPECT_EQ(third.err, "");
    EXPECT_GT(fs::last_write_time(stamp), stamped);
    EXPECT_GE(cacheFiles(), 2U) << "the new folder has a cache of its own";
}

}  // namespace
