// `show` on Wayland compositors of Debian: sway (wlroots, the layer shell) headless, looked at with
// grim and driven with a virtual pointer as a user's mouse would; weston, which has no layer shell,
// with and without Xwayland.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <cairo.h>
#include <sys/wait.h>

#include "Support/BackgroundProgram.h"
#include "Support/LiveAreas.h"
#include "Support/SessionBus.h"
#include "Support/TemporaryFolder.h"
#include "Support/WaylandCompositor.h"

namespace {

namespace fs = std::filesystem;
using desktop_test::Area;
using desktop_test::BackgroundProgram;
using desktop_test::liveAreas;
using desktop_test::Screenshot;
using desktop_test::WaylandCompositor;
using namespace std::chrono_literals;

const std::string kBinary = VEXLA_WIDGET_BINARY;
// The widget's sizes in points.
constexpr int kSmall = 170;
// The desktop sway's output shows.
constexpr int kOutputWidth = 1024;
constexpr int kOutputHeight = 768;

// Checks every 100 ms and once more after the deadline, so a condition met during the last sleep
// still counts and a zero timeout still checks once. The deadline does not interrupt a check that
// is running.
template <class Condition>
bool eventually(Condition done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(100ms);
    }
    return done();
}

// A file that does not exist yet reads as empty, so a polling caller simply keeps waiting for its
// text.
std::string fileText(const fs::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A PNG's premultiplied ARGB32 pixels.
std::optional<Screenshot> readPNG(const fs::path& file) {
    // On failure cairo returns a surface in an error state and not null, so the status is what
    // must be checked, and the surface is destroyed on every path.
    cairo_surface_t* surface = cairo_image_surface_create_from_png(file.c_str());
    std::optional<Screenshot> picture;
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
        cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32) {
        // Pending drawing must be flushed before the pixels are read directly.
        cairo_surface_flush(surface);
        Screenshot read{cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface), {}};
        const int stride = cairo_image_surface_get_stride(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        for (int y = 0; y < read.height; ++y) {
            const auto* row =
                reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
            // The stride may be longer than the row's pixels, so each row is copied by width and
            // the padding dropped. The vector ends up with exactly width times height pixels, row
            // after row.
            read.pixels.insert(read.pixels.end(), row, row + read.width);
        }
        picture = std::move(read);
    }
    cairo_surface_destroy(surface);
    return picture;
}

// Whether the screen shows the picture: of its opaque pixels (its corners belong to what is behind),
// at most one in 200 with a channel off by more than a few levels. -1 for another size.
double differingShare(const Screenshot& picture, const Screenshot& screen, const std::vector<Area>& skipped,
                      int scale) {
    // Callers must test for a negative share before they compare it with the tolerance, or a
    // picture of the wrong size would pass as a perfect match.
    if (picture.width != screen.width || picture.height != screen.height) return -1;
    int opaque = 0;
    int differing = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // The areas are in points and the loop is in pixels, hence the division: at scale 2
            // pixel (101, 40) belongs to point (50, 20).
            if (std::any_of(skipped.begin(), skipped.end(),
                            [&](const Area& area) { return area.contains(x / scale, y / scale); })) {
                continue;
            }
            const std::uint32_t expected = picture.at(x, y);
            // Only fully opaque pixels are compared, since a translucent one mixes with whatever
            // lies behind the widget.
            if ((expected >> 24U) != 0xFFU) continue;
            ++opaque;
            const std::uint32_t seen = screen.at(x, y);
            for (const unsigned shift : {0U, 8U, 16U}) {
                const int a = static_cast<int>((expected >> shift) & 0xFFU);
                const int b = static_cast<int>((seen >> shift) & 0xFFU);
                // A channel may be off by up to 4 levels: 100 against 104 passes, 100 against 105
                // does not. The break counts a pixel once however many of its channels differ.
                if (std::abs(a - b) > 4) {
                    ++differing;
                    break;
                }
            }
        }
    }
    // With nothing opaque to compare the answer is 1, a complete mismatch, so an empty picture
    // never passes and there is no division by zero.
    return opaque == 0 ? 1 : static_cast<double>(differing) / opaque;
}

// One pixel in 200. A small widget at scale 1 has 170 x 170 = 28900 pixels, so at most 144 may
// differ, and fewer once corners and live areas are left out.
constexpr double kTolerance = 0.005;

// Tests call startCompositor first and skip when it returns false; the other helpers dereference
// compositor_ and bus_ and may be used only after it returned true. From then on a test starts the
// program with show and compares the screen with what rendered draws in the same environment.
class WaylandStacksTest : public ::testing::Test {
  protected:
    // The compositor, or a skip with the reason where it cannot run here.
    bool startCompositor(WaylandCompositor::Kind kind) {
        if (const auto missing = WaylandCompositor::missingProgram(kind)) {
            skipReason_ = *missing + " is not installed";
            return false;
        }
        std::string why;
        compositor_ = WaylandCompositor::start(kind, why);
        if (!compositor_) {
            skipReason_ = why;
            return false;
        }
        // A bus of the test's own keeps the program from finding an instance that belongs to
        // another test or to the user's desktop.
        bus_ = desktop_test::SessionBus::start(folder_.path());
        fs::create_directories(folder_.path() / "config");
        return bus_ != nullptr;
    }

    // Home and configuration lie in the temporary folder, so saved places start empty for each
    // test and last from one show to the next within it. The memory backend keeps settings off the
    // disk.
    [[nodiscard]] std::vector<std::string> environment() const {
        return compositor_->environment({"DBUS_SESSION_BUS_ADDRESS=" + bus_->address(),
                                         "HOME=" + folder_.path().string(), "NO_AT_BRIDGE=1",
                                         "XDG_CONFIG_HOME=" + (folder_.path() / "config").string(),
                                         "XDG_DATA_DIRS=/nonexistent", "GSETTINGS_BACKEND=memory"});
    }

    // Returns as soon as the program is started; callers must wait for a line or a picture before
    // they rely on its window.
    std::unique_ptr<BackgroundProgram> show(const std::vector<std::string>& options) const {
        std::vector<std::string> argv{kBinary, "show"};
        argv.insert(argv.end(), options.begin(), options.end());
        return BackgroundProgram::start(argv, environment());
    }

    // What `render` draws with these options.
    std::optional<Screenshot> rendered(const std::vector<std::string>& options) const {
        // Both the picture and the layout file are overwritten by each call, so layoutFile()
        // describes the latest rendering only.
        const fs::path out = folder_.path() / "rendered.png";
        std::vector<std::string> argv{kBinary,      "render",   "--out",
                                      out.string(), "--layout", layoutFile().string()};
        argv.insert(argv.end(), options.begin(), options.end());
        const auto program = BackgroundProgram::start(argv, environment());
        // A timeout gives no status, which also compares unequal to 0, so a slow render and a
        // failed one both end here.
        if (!program || program->wait(20s) != 0) return std::nullopt;
        return readPNG(out);
    }

    // Whether the desktop shows, with its top left at (x, y), what `render` draws with `drawing`.
    bool showsRenderingAt(int x, int y, const std::vector<std::string>& drawing, int scale = 1) const {
        // Drawn once, before the polling; only the screen is looked at again. The layout written
        // here is the one liveAreas reads for each comparison.
        const auto expected = rendered(drawing);
        if (!expected) return false;
        // The picture is in pixels and the region of the screen in points: at scale 2 a picture
        // 340 wide covers a region 170 wide.
        const int width = expected->width / scale;
        const int height = expected->height / scale;
        return eventually(
            [&] {
                const auto screen = compositor_->screenshot(x, y, width, height, scale);
                // A failed screenshot counts as "not yet" and is tried again until the time is up.
                if (!screen) return false;
                // The free space is read live by the window's pass and by the render alike, and
                // the disk changes meanwhile: those places are not compared.
                const double share = differingShare(*expected, *screen, liveAreas(layoutFile()), scale);
                return share >= 0 && share <= kTolerance;
            },
            10s);
    }

    [[nodiscard]] fs::path layoutFile() const { return folder_.path() / "rendered.json"; }

    [[nodiscard]] fs::path placesFile() const {
        return folder_.path() / "config" / "vexla-widget" / "windows.ini";
    }

    // The next line on the host's error stream holding `text`.
    static std::optional<std::string> lineContaining(BackgroundProgram& program, const std::string& text) {
        // Lines before the match are consumed and lost, so successive calls search forward and a
        // second call for the same text needs a new line. The 10 seconds apply to each line read,
        // not to the whole search. Nothing is returned once a read yields no line.
        std::optional<std::string> line;
        do {
            line = program.readLine(BackgroundProgram::Stream::err, 10s);
        } while (line && line->find(text) == std::string::npos);
        return line;
    }

    // The position goes with the size of the whole layout it is measured in: moveTo(150, 150)
    // gives "move 150 150 1024 768".
    std::vector<std::string> moveTo(int x, int y) const {
        return {"move", std::to_string(x), std::to_string(y), std::to_string(layoutWidth_),
                std::to_string(kOutputHeight)};
    }

    // Members are destroyed in reverse order, so the bus and the compositor go before the folder
    // their programs use.
    TemporaryFolder folder_{"wayland-stacks"};
    std::unique_ptr<WaylandCompositor> compositor_;
    std::unique_ptr<desktop_test::SessionBus> bus_;
    std::string skipReason_;
    int layoutWidth_ = kOutputWidth;
};

// Given to show and to render alike, so that the window and the picture it is compared with are
// drawn with the same options.
const std::vector<std::string> kSmallDrawing{"--family", "small", "--scale", "1", "--appearance", "dark"};

TEST_F(WaylandStacksTest, OnTheLayerShellADragMovesTheWidgetAndItsPlaceIsKept) {
    if (!startCompositor(WaylandCompositor::Kind::sway)) GTEST_SKIP() << skipReason_;
    std::vector<std::string> options = kSmallDrawing;
    options.insert(options.end(), {"--position", "100,100"});
    auto shown = show(options);
    ASSERT_NE(shown, nullptr);
    // Waiting for the picture also ensures that the widget is in place before the pointer presses
    // on it.
    ASSERT_TRUE(showsRenderingAt(100, 100, kSmallDrawing)) << shown->unread(BackgroundProgram::Stream::err);
    // A place the command line gave is kept too.
    EXPECT_NE(fileText(placesFile()).find("x=100\ny=100\noutput=HEADLESS-1\n"), std::string::npos)
        << fileText(placesFile());

    // Held at (50, 50) of the widget and dragged by (150, 50) in steps, as a hand would.
    std::vector<std::string> drag = moveTo(150, 150);
    drag.insert(drag.end(), {"wait", "200", "down", "wait", "200"});
    // The last point is given twice, so the pointer rests there before the button is released.
    for (const auto& [x, y] : {std::pair{200, 170}, {250, 190}, {300, 200}, {300, 200}}) {
        const auto step = moveTo(x, y);
        drag.insert(drag.end(), step.begin(), step.end());
        drag.insert(drag.end(), {"wait", "250"});
    }
    drag.insert(drag.end(), {"up", "wait", "300"});
    ASSERT_TRUE(compositor_->pointer(drag));
    // The pointer ends at (300, 200) and still holds the widget at (50, 50), which puts its top
    // left at (250, 150).
    EXPECT_TRUE(showsRenderingAt(250, 150, kSmallDrawing)) << "the widget is not where it was dragged";
    EXPECT_TRUE(
        eventually([&] { return fileText(placesFile()).find("x=250\ny=150\n") != std::string::npos; }, 5s))
        << fileText(placesFile());
    // The single output starts at the layout's origin, so the place within the output equals the
    // place in the layout.
    EXPECT_NE(fileText(placesFile()).find("output-x=250\noutput-y=150\n"), std::string::npos);

    // Started again, with no position, it is where it was left.
    shown.reset();
    // The first program is let go before this start: a show that finds another one on its display
    // hands over to it and exits, and the saved place would not be what is tested.
    shown = show(kSmallDrawing);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(showsRenderingAt(250, 150, kSmallDrawing)) << shown->unread(BackgroundProgram::Stream::err);
}

TEST_F(WaylandStacksTest, APlaceOffEveryMonitorLandsOnOne) {
    if (!startCompositor(WaylandCompositor::Kind::sway)) GTEST_SKIP() << skipReason_;
    std::vector<std::string> options = kSmallDrawing;
    options.insert(options.end(), {"--position", "5000,5000"});
    const auto shown = show(options);
    ASSERT_NE(shown, nullptr);
    // The place is pulled in until the whole widget fits: 1024 - 170 = 854 across and 768 - 170 =
    // 598 down, the numbers the places file must then hold.
    EXPECT_TRUE(showsRenderingAt(kOutputWidth - kSmall, kOutputHeight - kSmall, kSmallDrawing))
        << shown->unread(BackgroundProgram::Stream::err);
    EXPECT_TRUE(
        eventually([&] { return fileText(placesFile()).find("x=854\ny=598\n") != std::string::npos; }, 5s))
        << fileText(placesFile());
}

TEST_F(WaylandStacksTest, AMonitorThatGoesAwayTakesItsWidgetToOneThatRemains) {
    if (!startCompositor(WaylandCompositor::Kind::swayOnX11)) GTEST_SKIP() << skipReason_;
    ASSERT_TRUE(compositor_->swaymsg({"create_output"}));
    // The outputs stand side by side: X11-1 covers x from 0 to 1023 and X11-2 from 1024 to 2047,
    // so x=1200 is on the second.
    ASSERT_TRUE(compositor_->swaymsg({"output", "X11-2", "resolution", "1024x768", "position", "1024", "0"}));
    ASSERT_TRUE(compositor_->swaymsg({"output", "X11-1", "position", "0", "0"}));
    layoutWidth_ = 2 * kOutputWidth;
    std::vector<std::string> options = kSmallDrawing;
    options.insert(options.end(), {"--position", "1200,100"});
    const auto shown = show(options);
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(showsRenderingAt(1200, 100, kSmallDrawing)) << shown->unread(BackgroundProgram::Stream::err);
    // The saved place is also relative to its output: 1200 - 1024 = 176, while y is unchanged
    // because both outputs start at 0.
    EXPECT_NE(fileText(placesFile()).find("output=X11-2\noutput-x=176\noutput-y=100\n"), std::string::npos)
        << fileText(placesFile());

    // Its output goes: the widget is at the nearest place on the one left, its saved place kept.
    ASSERT_TRUE(compositor_->closeOutput("X11-2"));
    layoutWidth_ = kOutputWidth;
    // x=1200 lies beyond the remaining output and becomes 854; y=100 still fits and stays.
    EXPECT_TRUE(showsRenderingAt(kOutputWidth - kSmall, 100, kSmallDrawing))
        << shown->unread(BackgroundProgram::Stream::err);
    // The file still names the lost output: a move forced by the monitor's going is not saved as
    // the widget's place.
    EXPECT_NE(fileText(placesFile()).find("output=X11-2\n"), std::string::npos) << fileText(placesFile());
    // Still running, and still answering.
    EXPECT_FALSE(shown->wait(100ms));
}

TEST_F(WaylandStacksTest, AScaleChangeRedrawsAtTheNewScale) {
    if (!startCompositor(WaylandCompositor::Kind::sway)) GTEST_SKIP() << skipReason_;
    // No --scale is given, so the window has to take its scale from the output. With one given,
    // the change below would not be tested.
    const auto shown = show({"--family", "small", "--appearance", "dark", "--position", "100,100"});
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(showsRenderingAt(100, 100, kSmallDrawing)) << shown->unread(BackgroundProgram::Stream::err);
    ASSERT_TRUE(compositor_->swaymsg({"output", "HEADLESS-1", "scale", "2"}));
    // The position is in points and does not change with the scale, while the picture expected
    // there now has 340 x 340 pixels.
    EXPECT_TRUE(showsRenderingAt(100, 100, {"--family", "small", "--scale", "2", "--appearance", "dark"}, 2))
        << "not drawn again at scale 2: " << shown->unread(BackgroundProgram::Stream::err);
}

TEST_F(WaylandStacksTest, ASecondShowHandsOverToTheFirstAndAddsItsWindow) {
    if (!startCompositor(WaylandCompositor::Kind::sway)) GTEST_SKIP() << skipReason_;
    std::vector<std::string> options = kSmallDrawing;
    options.insert(options.end(), {"--position", "100,100"});
    const auto first = show(options);
    ASSERT_NE(first, nullptr);
    // Consumes the line of the first pass, so what is looked for later on this stream was written
    // after it.
    ASSERT_TRUE(lineContaining(*first, "(start)")) << first->unread(BackgroundProgram::Stream::err);
    ASSERT_TRUE(showsRenderingAt(100, 100, kSmallDrawing));

    const auto second = show({"--family", "medium"});
    ASSERT_NE(second, nullptr);
    const auto status = second->wait(20s);
    ASSERT_TRUE(status);
    // The status is in the raw form of waitpid, so it is taken apart with the W macros.
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    // Compared whole and not searched, so an extra warning from the second program fails the test
    // too.
    const std::string said = second->unread(BackgroundProgram::Stream::err);
    EXPECT_EQ(said, "vexla-widget: the widget is already on this display; it reloads\n");
    // Reading this line uses it up; the same search after the third show can only be met by a
    // second reload.
    EXPECT_TRUE(lineContaining(*first, "(a reload request)"))
        << first->unread(BackgroundProgram::Stream::err);
    // The medium window the first made hidden is shown below the small one, which stays.
    const std::vector<std::string> medium{"--family", "medium", "--scale", "1", "--appearance", "dark"};
    // Directly below the small widget with a gap of 16 points: 100 + 170 + 16 = 286.
    EXPECT_TRUE(showsRenderingAt(100, 100 + kSmall + 16, medium));
    EXPECT_TRUE(showsRenderingAt(100, 100, kSmallDrawing));
    // Once more: the widget is there already; nothing is added.
    const auto third = show({"--family", "medium"});
    ASSERT_NE(third, nullptr);
    const auto thirdStatus = third->wait(20s);
    EXPECT_TRUE(thirdStatus && WIFEXITED(*thirdStatus) && WEXITSTATUS(*thirdStatus) == 0);
    // Proves that the third request reached the first program, which answered it with another
    // reload.
    EXPECT_TRUE(lineContaining(*first, "(a reload request)"));
}

TEST_F(WaylandStacksTest, WithoutTheLayerShellXWaylandKeepsItBelowElseAPlainWindowSaysSo) {
    if (!startCompositor(WaylandCompositor::Kind::westonWithXWayland)) GTEST_SKIP() << skipReason_;
    const auto shown = show(kSmallDrawing);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(lineContaining(*shown, "the widget is on Xwayland"));
    // The widget's own window (not its group leader) on the X display, of the desktop type.
    const auto desktopWindow = [&] {
        // The search can return several windows of the program, so each one is asked for its type
        // and one of the desktop type is enough. With no window yet the list is empty and the
        // answer is false, which eventually tries again.
        const auto found = compositor_->run({"xdotool", "search", "--classname", "vexla-widget"});
        std::istringstream ids(found.out);
        std::string id;
        while (ids >> id) {
            const auto type = compositor_->run({"xprop", "-id", id, "_NET_WM_WINDOW_TYPE"});
            if (type.out.find("_NET_WM_WINDOW_TYPE_DESKTOP") != std::string::npos) return true;
        }
        return false;
    };
    EXPECT_TRUE(eventually(desktopWindow, 10s)) << shown->unread(BackgroundProgram::Stream::err);
}

TEST_F(WaylandStacksTest, WithNeitherTheLayerShellNorXWaylandItIsAPlainWindowAndSaysSo) {
    if (!startCompositor(WaylandCompositor::Kind::weston)) GTEST_SKIP() << skipReason_;
    const auto shown = show(kSmallDrawing);
    ASSERT_NE(shown, nullptr);
    // The search for "(start)" below continues on the same stream, so this notice has to come
    // before the first pass reports.
    const auto line = lineContaining(*shown, "layer shell");
    ASSERT_TRUE(line);
    EXPECT_NE(line->find("a plain window"), std::string::npos) << *line;
    EXPECT_TRUE(lineContaining(*shown, "(start)"));
}

}  // namespace
