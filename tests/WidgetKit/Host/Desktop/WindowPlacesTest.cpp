/*
 * Exercises how window positions are kept in a key file and turned into a place on the screen. The
 * file tests save, read back and forget places by name, then compare the file's exact text, so a
 * change of format shows up here. The others cover plain calculations: choosing between an
 * asked-for, a saved and a default place, stacking defaults, moving a window onto a monitor, and
 * finding a place again through the output it was saved on. In the calls that write, an empty
 * optional means success and a filled one holds the reason for failure.
 */
#include "WidgetKit/Host/Desktop/WindowPlaces.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "Support/ChildProcess.h"
#include "Support/HostProcess.h"
#include "Support/TemporaryFolder.h"

namespace widgetkit {
namespace {

// Makes the parent folders first, since an ofstream does not create them, and replaces what the
// file held. Binary mode keeps the bytes as given, which the malformed cases need.
void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Gives each test its own temporary folder. The members are initialised in the order they are
// declared, and each uses the one before, so that order must stay.
class WindowPlacesTest : public ::testing::Test {
  protected:
    TemporaryFolder folder_{"window-places"};
    // Neither the file nor its parent folder exists at the start; a test that needs contents
    // writes them itself.
    std::filesystem::path file_ = folder_.path() / "vexla-widget" / "windows.ini";
    WindowPlaces places_{file_};
};

TEST_F(WindowPlacesTest, KeepsEachPlaceUnderItsNameInOneAtomicReplacement) {
    // Reading before any file exists gives no place.
    EXPECT_EQ(places_.saved("small"), std::nullopt);
    // The folder is made as needed.
    EXPECT_EQ(places_.save("small", {120, -40}), std::nullopt);
    EXPECT_EQ(places_.save("medium", {32, 218}), std::nullopt);
    // Saving a name again replaces its values but leaves its group where it was, ahead of "medium"
    // in the text compared below.
    EXPECT_EQ(places_.save("small", {121, 7}), std::nullopt);
    EXPECT_EQ(places_.saved("small"), (WindowPlace{121, 7}));
    EXPECT_EQ(places_.saved("medium"), (WindowPlace{32, 218}));
    EXPECT_EQ(places_.saved("large"), std::nullopt);
    // Any temporary file used for the replacement must be gone afterwards, or it would be listed
    // here.
    EXPECT_EQ(folderEntries(file_.parent_path()), std::vector<std::string>{"windows.ini"});
    EXPECT_EQ(host_process::fileContents(file_), "[small]\nx=121\ny=7\n\n[medium]\nx=32\ny=218\n");
}

TEST_F(WindowPlacesTest, KeepsWhatElseTheFileHolds) {
    // A comment and an unknown key stand for what a user may have added by hand; saving another
    // name must carry both over.
    writeFile(file_, "# placed by hand\n[medium]\nx=5\ny=6\nnote=kept\n");
    EXPECT_EQ(places_.save("small", {1, 2}), std::nullopt);
    const std::string text = host_process::fileContents(file_);
    EXPECT_NE(text.find("# placed by hand\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[medium]\nx=5\ny=6\nnote=kept\n"), std::string::npos) << text;
    EXPECT_EQ(places_.saved("small"), (WindowPlace{1, 2}));
}

TEST_F(WindowPlacesTest, AnEntryItDidNotWriteIsNoPlace) {
    // Each text spoils one thing about an entry for "small". Coordinates end at 32767, so 40000 is
    // refused although it fits in an int, and group names are matched by case.
    const struct {
        const char* text;
        const char* why;
    } cases[] = {
        {"[small]\nx=10\n", "no y"},
        {"[small]\nx=ten\ny=10\n", "not a number"},
        {"[small]\nx=10.5\ny=10\n", "not an integer"},
        {"[small]\nx=40000\ny=10\n", "past the largest X11 coordinate"},
        {"[small]\nx=-2147483648\ny=10\n", "the least integer"},
        {"[small]\nx=99999999999999999999\ny=10\n", "beyond any integer"},
        {"x=1\ny=2\n", "no group"},
        {"\xff\xfe[small]\nx=1\ny=2\n", "not UTF-8"},
        {"[Small]\nx=1\ny=2\n", "another name"},
    };
    // Each round overwrites the file and only reads it, so no case depends on the one before.
    for (const auto& entry : cases) {
        writeFile(file_, entry.text);
        EXPECT_EQ(places_.saved("small"), std::nullopt) << entry.why;
    }
    // A file that does not parse is replaced by one that does.
    writeFile(file_, "not a key file\n");
    EXPECT_EQ(places_.save("small", {3, 4}), std::nullopt);
    EXPECT_EQ(places_.saved("small"), (WindowPlace{3, 4}));
}

TEST_F(WindowPlacesTest, ANameThatCannotBeAGroupIsRefused) {
    // Brackets and line breaks would end or split a group header. In the last name, 0xc3 opens a
    // two-byte UTF-8 sequence that 0x28 cannot continue.
    for (const std::string& name :
         std::vector<std::string>{"", "[small]", "sm]all", "line\nbreak", "\xc3\x28"}) {
        EXPECT_NE(places_.save(name, {1, 1}), std::nullopt) << name;
        EXPECT_EQ(places_.saved(name), std::nullopt) << name;
    }
    // The refusal comes before anything is written, so not even an empty file is left behind.
    EXPECT_FALSE(std::filesystem::exists(file_));
}

TEST_F(WindowPlacesTest, SayWhyAPlaceCouldNotBeSaved) {
    // A file where the folder should be.
    writeFile(folder_.path() / "blocked", "");
    // "blocked" is a regular file, so no folder can be made at that path and the save has to fail.
    const WindowPlaces blocked(folder_.path() / "blocked" / "windows.ini");
    const auto failure = blocked.save("small", {1, 1});
    // The test stops here without a failure text, because the next check dereferences it.
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->find((folder_.path() / "blocked" / "windows.ini").string()), std::string::npos)
        << *failure;
    // A folder where the file should be.
    std::filesystem::create_directories(file_);
    // A folder at the file's own path makes both directions fail: the save gives a reason and the
    // read gives no place.
    EXPECT_NE(places_.save("small", {1, 1}), std::nullopt);
    EXPECT_EQ(places_.saved("small"), std::nullopt);
}

TEST(WindowPlacesFile, FollowsTheBaseDirectoryRules) {
    // An absent configHome means the variable is unset, which differs from set but empty. An
    // absent file means no place store is made at all.
    struct Case {
        std::optional<std::string> configHome;
        std::string program;
        std::optional<std::string> file;
    };
    // An empty or relative XDG_CONFIG_HOME counts as unset, so the path falls back to .config
    // under HOME. A program name must be a single plain folder name: empty, ".." and "a/b" give
    // nothing, even with a good base folder.
    const Case cases[] = {
        {"/x/config", "vexla-widget", "/x/config/vexla-widget/windows.ini"},
        {std::nullopt, "vexla-widget", "/home/u/.config/vexla-widget/windows.ini"},
        {"", "vexla-widget", "/home/u/.config/vexla-widget/windows.ini"},
        {"relative/config", "vexla-widget", "/home/u/.config/vexla-widget/windows.ini"},
        {"/x/config", "", std::nullopt},
        {"/x/config", "..", std::nullopt},
        {"/x/config", "a/b", std::nullopt},
    };
    for (const Case& entry : cases) {
        // The environment is the child's own.
        const auto result = hardening::runInChild(
            [&] {
                setenv("HOME", "/home/u", 1);
                // Both branches are needed: the child would otherwise take over whatever value the
                // test run itself was started with.
                if (entry.configHome) {
                    setenv("XDG_CONFIG_HOME", entry.configHome->c_str(), 1);
                } else {
                    unsetenv("XDG_CONFIG_HOME");
                }
                const auto places = WindowPlaces::forProgram(entry.program);
                // The child can hand back only text, so "(none)" stands for an absent result and
                // is matched by the value_or below.
                return places ? places->file().string() : std::string("(none)");
            },
            std::chrono::milliseconds(10000));
        EXPECT_EQ(result.out, entry.file.value_or("(none)"))
            << entry.configHome.value_or("(unset)") << " " << entry.program;
    }
}

TEST(WindowPlace, TheAskedForPlaceWinsThenTheSavedOneThenTheDefault) {
    const WindowPlace asked{1, 2};
    const WindowPlace saved{3, 4};
    const WindowPlace fallback{5, 6};
    EXPECT_EQ(chooseWindowPlace(asked, saved, fallback), asked);
    EXPECT_EQ(chooseWindowPlace(std::nullopt, saved, fallback), saved);
    EXPECT_EQ(chooseWindowPlace(std::nullopt, std::nullopt, fallback), fallback);
}

TEST(WindowPlace, EachDefaultPlaceIsBelowTheOneBefore) {
    // The object remembers where the next window goes: each call returns the current place, then
    // moves down by the given height plus the gap. The x stays at 32 whatever the width.
    DefaultWindowPlaces defaults;
    EXPECT_EQ(defaults.take({170, 170}), (WindowPlace{32, 32}));
    EXPECT_EQ(defaults.take({364, 170}), (WindowPlace{32, 32 + 170 + DefaultWindowPlaces::kGap}));
    // A size that is no length takes no room.
    EXPECT_EQ(defaults.take({1, -1}), (WindowPlace{32, 32 + 2 * (170 + DefaultWindowPlaces::kGap)}));
    // The call before had height -1, which counted as 0, so this place is lower by just one gap.
    EXPECT_EQ(defaults.take({1, 0.5}),
              (WindowPlace{32, 32 + 2 * (170 + DefaultWindowPlaces::kGap) + DefaultWindowPlaces::kGap}));
}

TEST(PlaceOnMonitorTest, BringsTheWholeWindowOntoTheNearestMonitor) {
    // Two monitors side by side, the right one lower and with a panel along its top.
    const std::vector<ScreenArea> monitors{{0, 0, 1920, 1080}, {1920, 300, 1280, 700}};
    // For (5000, 5000) at 364x170 the right monitor is nearest, giving 3200 - 364 = 2836 and 1000
    // - 170 = 830. At (1800, 100) the window ends at y 270, above the right monitor's top at 300,
    // so it overlaps only the left one and moves to 1920 - 364 = 1556. At (1850, 400) 70 pixels of
    // its width are on the left and 294 on the right, so it goes right.
    const struct {
        WindowPlace place;
        int width, height;
        WindowPlace expected;
    } cases[] = {
        {{40, 40}, 364, 170, {40, 40}},         // already whole on a monitor
        {{5000, 5000}, 364, 170, {2836, 830}},  // far off: the nearest monitor's corner
        {{1800, 100}, 364, 170, {1556, 100}},   // across the edge, mostly on the left one
        {{1850, 400}, 364, 170, {1920, 400}},   // across the edge, mostly on the right one
        {{2500, 100}, 170, 170, {2500, 300}},   // above the right one, under no monitor
        {{-300, -50}, 170, 170, {0, 0}},
        {{100, 100}, 4000, 2000, {0, 0}},  // larger than every monitor: its top left on one
        {{100, 100}, 0, -5, {100, 100}},   // no size yet: a pixel's
    };
    for (const auto& tried : cases) {
        EXPECT_EQ(placeOnMonitor(tried.place, tried.width, tried.height, monitors), tried.expected)
            << tried.place.x << "," << tried.place.y << " " << tried.width << "x" << tried.height;
    }
    // No monitor known (or only empty ones): the place as it is.
    EXPECT_EQ(placeOnMonitor({5000, 5000}, 170, 170, {}), (WindowPlace{5000, 5000}));
    // A monitor without width or height is passed over, so it cannot pull the window to (0, 0).
    EXPECT_EQ(placeOnMonitor({5000, 5000}, 170, 170, {{0, 0, 0, 0}}), (WindowPlace{5000, 5000}));
}

TEST_F(WindowPlacesTest, ForgettingAPlaceKeepsTheOthers) {
    ASSERT_EQ(places_.save("small", {1, 2}), std::nullopt);
    ASSERT_EQ(places_.save("medium", {3, 4}), std::nullopt);
    EXPECT_EQ(places_.forget("small"), std::nullopt);
    EXPECT_EQ(places_.saved("small"), std::nullopt);
    EXPECT_EQ(places_.saved("medium"), (WindowPlace{3, 4}));
    EXPECT_EQ(places_.forget("small"), std::nullopt);  // already gone: nothing to do
    // The whole group goes, header and separating blank line included, so the file starts with
    // "medium".
    EXPECT_EQ(host_process::fileContents(file_), "[medium]\nx=3\ny=4\n");
}

}  // namespace
}  // namespace widgetkit

namespace widgetkit {
namespace {

TEST_F(WindowPlacesTest, APlaceOnAnOutputIsKeptBesideTheDesktopOneAndOldFilesStillRead) {
    // Written before places were kept per output: the desktop place, no output.
    writeFile(file_, "[small]\nx=40\ny=50\n");
    EXPECT_EQ(places_.saved("small"), (WindowPlace{40, 50}));
    EXPECT_EQ(places_.savedOnOutput("small"), std::nullopt);

    const OutputPlace onOutput{"HDMI-A-1", {16, 50}};
    // The first place is in desktop coordinates and the one in onOutput is relative to that
    // output's corner, so both are written side by side.
    EXPECT_EQ(places_.save("small", {1040, 50}, onOutput), std::nullopt);
    EXPECT_EQ(host_process::fileContents(file_),
              "[small]\nx=1040\ny=50\noutput=HDMI-A-1\noutput-x=16\noutput-y=50\n");
    EXPECT_EQ(places_.saved("small"), (WindowPlace{1040, 50}));
    EXPECT_EQ(places_.savedOnOutput("small"), onOutput);
    // Saved again where no output is known, the old output no longer says where it is.
    EXPECT_EQ(places_.save("small", {3, 4}), std::nullopt);
    // The output keys must be removed by a save without one; left in place, they would override
    // the newer desktop place.
    EXPECT_EQ(places_.savedOnOutput("small"), std::nullopt);
    EXPECT_EQ(host_process::fileContents(file_), "[small]\nx=3\ny=4\n");

    // An empty output name, a coordinate that is no number and a missing coordinate each void the
    // output place as a whole. The desktop place in the same group must still be read.
    for (const char* text : {"[small]\nx=1\ny=2\noutput=\noutput-x=1\noutput-y=2\n",
                             "[small]\nx=1\ny=2\noutput=DP-1\noutput-x=wide\noutput-y=2\n",
                             "[small]\nx=1\ny=2\noutput=DP-1\noutput-x=1\n"}) {
        writeFile(file_, text);
        EXPECT_EQ(places_.savedOnOutput("small"), std::nullopt) << text;
        EXPECT_EQ(places_.saved("small"), (WindowPlace{1, 2})) << text;
    }
}

TEST(SavedPlaceNowTest, FollowsItsOutputWhereverTheDesktopPutIt) {
    // "DP-2" begins above the desktop's origin, so a place on it can have a negative y.
    const std::vector<NamedScreenArea> monitors{{"eDP-1", {0, 0, 1920, 1080}},
                                                {"DP-2", {1920, -200, 2560, 1440}}};
    // On "DP-2" the saved (50, 60) is added to the corner: 1920 + 50 = 1970 and -200 + 60 = -140.
    // On "eDP-1" 40000 is past the range, so both coordinates stop at 32767.
    const struct {
        std::optional<OutputPlace> onOutput;
        WindowPlace expected;
    } cases[] = {
        {std::nullopt, {3000, 100}},                             // no output saved: the desktop place
        {OutputPlace{"DP-2", {50, 60}}, {1970, -140}},           // that output, wherever it is now
        {OutputPlace{"HDMI-A-1", {50, 60}}, {3000, 100}},        // gone: the desktop place
        {OutputPlace{"eDP-1", {40000, 40000}}, {32767, 32767}},  // kept to the coordinates' range
    };
    for (const auto& c : cases) {
        EXPECT_EQ(savedPlaceNow({3000, 100}, c.onOutput, monitors), c.expected);
    }
    // The result is an index into the given list, and it is absent when the list is empty.
    EXPECT_EQ(monitorForPlace({1970, -140}, 170, 170, {monitors[0].area, monitors[1].area}), 1U);
    EXPECT_EQ(monitorForPlace({0, 0}, 170, 170, {}), std::nullopt);
}

}  // namespace
}  // namespace widgetkit
