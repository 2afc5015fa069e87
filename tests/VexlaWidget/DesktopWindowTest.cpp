// The widget live on a real X server: `show` run as a throwaway user, looked at and clicked with the
// X tools as a person would, against what `render` draws for the same entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <cairo.h>
#include <sys/stat.h>

#include "Support/BackgroundProgram.h"
#include "Support/LiveAreas.h"
#include "Support/SessionBus.h"
#include "Support/TemporaryFolder.h"
#include "Support/ThrowawayUser.h"
#include "Support/XServer.h"

namespace {

namespace fs = std::filesystem;
using desktop_test::Area;
using desktop_test::BackgroundProgram;
using desktop_test::liveAreas;
using desktop_test::Screenshot;
using desktop_test::XServer;
using namespace std::chrono_literals;

const std::string kBinary = VEXLA_WIDGET_BINARY;

// How soon a saved snapshot must be on the screen; instrumented builds run several times slower.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr auto kNewSnapshotDeadline = std::chrono::milliseconds(8000);
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr auto kNewSnapshotDeadline = std::chrono::milliseconds(8000);
#else
constexpr auto kNewSnapshotDeadline = std::chrono::milliseconds(2000);
#endif
#else
constexpr auto kNewSnapshotDeadline = std::chrono::milliseconds(2000);
#endif
const std::string kSnapshot =
    R"({"date":"2024-05-01T09:30:00Z","healthScore":87,"issueCount":2,"safeJunk":6380000000,)"
    R"("diskTotal":994660000000,"diskFree":312400000000})";

// A PNG's pixels, premultiplied ARGB32 rows without padding.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

std::optional<Picture> readPNG(const fs::path& file) {
    cairo_surface_t* surface = cairo_image_surface_create_from_png(file.c_str());
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return std::nullopt;
    }
    cairo_surface_flush(surface);
    Picture picture{cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface), {}};
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < picture.height; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        picture.pixels.insert(picture.pixels.end(), row, row + picture.width);
    }
    cairo_surface_destroy(surface);
    return picture;
}

// How many opaque pixels of the picture the screen shows otherwise (the corners, where the picture
// is transparent, belong to what is behind the window). Pixels in `skipped` are not compared.
int differingOpaquePixels(const Picture& picture, const Screenshot& screen,
                          const std::vector<Area>& skipped = {}) {
    if (picture.width != screen.width || picture.height != screen.height) return -1;
    int differing = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if (std::any_of(skipped.begin(), skipped.end(),
                            [&](const Area& area) { return area.contains(x, y); })) {
                continue;
            }
            const std::uint32_t expected = picture.pixels[static_cast<std::size_t>(y * picture.width + x)];
            if ((expected >> 24U) != 0xFFU) continue;
            if ((expected & 0xFFFFFFU) != (screen.at(x, y) & 0xFFFFFFU)) ++differing;
        }
    }
    return differing;
}

// The next status line of the host that holds `text`, skipping others (and the toolkit's notes).
std::optional<std::string> lineContaining(BackgroundProgram& shown, const std::string& text) {
    std::optional<std::string> line;
    do {
        line = shown.readLine(BackgroundProgram::Stream::err, 10s);
    } while (line && line->find(text) == std::string::npos);
    return line;
}

class DesktopWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const auto missing = XServer::missingProgram()) GTEST_SKIP() << *missing << " is not installed";
        if (!user_.available()) GTEST_SKIP() << "needs root to make a throwaway user";
        server_ = XServer::start();
        ASSERT_NE(server_, nullptr) << "Xvfb did not start";
        dataFolder_ = user_.home() / "Library" / "Application Support" / "Vexla";
        // A handler for the widget's scheme in the user's own data folder: it records each URL.
        const fs::path applications = user_.home() / ".local/share/applications";
        fs::create_directories(applications);
        recorded_ = user_.home() / "opened.txt";
        const fs::path recorder = user_.home() / "record-url";
        std::ofstream(recorder) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << recorded_.string() << "'\n";
        fs::permissions(recorder, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
        std::ofstream(applications / "recorder.desktop")
            << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << recorder.string()
            << " %u\nMimeType=x-scheme-handler/vexlamac;\nNoDisplay=true\n";
        std::ofstream(applications / "mimeapps.list")
            << "[Default Applications]\nx-scheme-handler/vexlamac=recorder.desktop\n";
        chownTree(user_.home());
    }

    void chownTree(const fs::path& root) const {
        EXPECT_EQ(::lchown(root.c_str(), user_.uid(), user_.gid()), 0) << root;
        for (const auto& item : fs::recursive_directory_iterator(root)) {
            EXPECT_EQ(::lchown(item.path().c_str(), user_.uid(), user_.gid()), 0) << item.path();
        }
    }

    void saveSnapshot(const std::string& json) const {
        fs::create_directories(dataFolder_);
        const fs::path staged = dataFolder_ / ".widget.json.new";
        std::ofstream(staged) << json;
        chownTree(user_.home());
        fs::rename(staged, dataFolder_ / "widget.json");
    }

    // No session bus: GLib would autolaunch one for the display otherwise, a bus that belongs to the X
    // session and outlives the host, as a desktop's bus does. `reload` is tested on a bus of its own.
    std::vector<std::string> environment() const {
        return server_->environment(
            {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + (user_.scratch() / "no-bus").string(),
             "HOME=" + user_.home().string(), "XDG_CONFIG_HOME=" + (user_.home() / ".config").string(),
             "XDG_DATA_HOME=" + (user_.home() / ".local/share").string(), "XDG_DATA_DIRS=/nonexistent",
             "NO_AT_BRIDGE=1", "GDK_BACKEND=x11"});
    }

    std::vector<std::string> asUser(std::vector<std::string> argv) const {
        std::vector<std::string> prefixed{"/usr/bin/setpriv", "--reuid=" + std::to_string(user_.uid()),
                                          "--regid=" + std::to_string(user_.gid()), "--clear-groups", "--"};
        prefixed.insert(prefixed.end(), argv.begin(), argv.end());
        return prefixed;
    }

    std::unique_ptr<BackgroundProgram> show(const std::vector<std::string>& options) const {
        std::vector<std::string> argv{kBinary, "show"};
        argv.insert(argv.end(), options.begin(), options.end());
        return BackgroundProgram::start(asUser(argv), environment());
    }

    // What `render` draws for the same user at the same settings (its layout beside it).
    std::optional<Picture> rendered(const std::vector<std::string>& options) const {
        const fs::path out = user_.scratch() / "rendered.png";
        std::vector<std::string> argv{kBinary,      "render",   "--out",
                                      out.string(), "--layout", layoutFile().string()};
        argv.insert(argv.end(), options.begin(), options.end());
        fs::permissions(user_.scratch(), fs::perms::all);
        const auto result = desktop_test::BackgroundProgram::start(asUser(argv), environment());
        if (!result || result->wait(20s) != 0) return std::nullopt;
        return readPNG(out);
    }

    // Whether the window shows what `render` draws. Both read the free space live, and other programs
    // write to the disk meanwhile: on a difference the window is made to draw again (SIGHUP), then
    // both are compared afresh; after that, all but the free space must be the same.
    bool showsWhatRenderDraws(BackgroundProgram& shown, const std::string& window,
                              const std::vector<std::string>& drawing) const {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (attempt > 0) {
                shown.signal(SIGHUP);
                if (!lineContaining(shown, "(SIGHUP)")) return false;
            }
            const auto screen = settledScreenshot(window);
            const auto expected = rendered(drawing);
            if (expected && screen && differingOpaquePixels(*expected, *screen) == 0) return true;
        }
        const auto screen = settledScreenshot(window);
        const auto expected = rendered(drawing);
        return expected && screen && differingOpaquePixels(*expected, *screen, liveAreas(layoutFile())) == 0;
    }

    // The window once it has stopped changing (a pass may still be drawing when a test looks): two
    // screenshots 150 ms apart that agree, within a few seconds.
    std::optional<Screenshot> settledScreenshot(const std::string& window) const {
        std::optional<Screenshot> last = server_->screenshot(window);
        for (int tries = 0; tries < 20; ++tries) {
            std::this_thread::sleep_for(150ms);
            std::optional<Screenshot> next = server_->screenshot(window);
            if (last && next && last->pixels == next->pixels) return next;
            last = std::move(next);
        }
        return last;
    }

    fs::path layoutFile() const { return user_.scratch() / "rendered.json"; }

    std::string recordedURLs() const {
        std::ifstream in(recorded_);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Waits until `done` holds, looking every 50 ms, for at most `timeout`.
    template <class Condition>
    static bool eventually(Condition done, std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            if (done()) return true;
            std::this_thread::sleep_for(50ms);
        }
        return done();
    }

    const hardening::ThrowawayUser user_;
    std::unique_ptr<XServer> server_;
    fs::path dataFolder_;
    fs::path recorded_;
};

TEST_F(DesktopWindowTest, TheWindowIsTheWidgetPixelForPixelTitledAndClassed) {
    saveSnapshot(kSnapshot);
    const std::vector<std::string> drawing{"--family", "medium", "--scale", "1", "--appearance", "light"};
    std::vector<std::string> options = drawing;
    options.insert(options.end(), {"--position", "10,20"});
    const auto shown = show(options);
    ASSERT_NE(shown, nullptr);
    const auto window = server_->findWindow("vexla-widget");
    ASSERT_TRUE(window) << shown->unread(BackgroundProgram::Stream::err);

    const auto geometry = server_->geometry(*window);
    ASSERT_TRUE(geometry);
    EXPECT_EQ(geometry->width, 364);
    EXPECT_EQ(geometry->height, 170);
    EXPECT_NE(server_->property(*window, "WM_NAME").value_or("").find("\"Mac Health\""), std::string::npos);
    EXPECT_NE(server_->property(*window, "WM_CLASS").value_or("").find("\"vexla-widget\""),
              std::string::npos);

    EXPECT_TRUE(showsWhatRenderDraws(*shown, *window, drawing))
        << "the window does not show what render draws";
    // It draws in software: no GL driver is loaded for it.
    std::ifstream maps("/proc/" + std::to_string(shown->pid()) + "/maps");
    const std::string mapped(std::istreambuf_iterator<char>(maps), {});
    for (const char* library : {"libGL", "libEGL", "libLLVM", "swrast", "libgallium"}) {
        EXPECT_EQ(mapped.find(library), std::string::npos) << library << " is loaded";
    }

    // Stopped, it leaves no process behind: neither the host nor its extension.
    ASSERT_TRUE(shown->signal(SIGTERM));
    const auto status = shown->wait(10s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
        << *status << ": " << shown->unread(BackgroundProgram::Stream::err);
    const auto left = hardening::runProgram({"/usr/bin/pgrep", "-u", std::to_string(user_.uid())}, {});
    const auto named =
        hardening::runProgram({"/usr/bin/ps", "-o", "pid,args", "-u", std::to_string(user_.uid())}, {});
    EXPECT_TRUE(left.exitedWith(1)) << "processes left: " << named.out;
}

TEST_F(DesktopWindowTest, AClickOpensTheLinkUnderThePointerElseTheWidgetURL) {
    saveSnapshot(kSnapshot);
    const auto shown = show({"--family", "medium", "--scale", "1", "--position", "0,0"});
    ASSERT_NE(shown, nullptr);
    const auto window = server_->findWindow("vexla-widget");
    ASSERT_TRUE(window) << shown->unread(BackgroundProgram::Stream::err);
    ASSERT_TRUE(server_->click(*window, 320, 115));
    ASSERT_TRUE(eventually([&] { return recordedURLs() == "vexlamac://clean\n"; }, 5s)) << recordedURLs();
    ASSERT_TRUE(server_->click(*window, 40, 40));
    EXPECT_TRUE(
        eventually([&] { return recordedURLs() == "vexlamac://clean\nvexlamac://open/health\n"; }, 5s))
        << recordedURLs();
}

TEST_F(DesktopWindowTest, ANewSnapshotShowsWithinTwoSecondsWithNoCommand) {
    // No Vexla folder at all when the window starts: it shows the empty state.
    const std::vector<std::string> drawing{"--family", "small", "--scale", "1", "--appearance", "dark"};
    const auto shown = show(drawing);
    ASSERT_NE(shown, nullptr);
    const auto window = server_->findWindow("vexla-widget");
    ASSERT_TRUE(window) << shown->unread(BackgroundProgram::Stream::err);
    const auto first = lineContaining(*shown, "(start)");
    ASSERT_TRUE(first && first->find("the empty state") != std::string::npos)
        << first.value_or("no status line");
    ASSERT_TRUE(eventually([&] { return server_->screenshot(*window).has_value(); }, 5s));
    const auto empty = server_->screenshot(*window);
    ASSERT_TRUE(showsWhatRenderDraws(*shown, *window, drawing));

    // Saved by the application, the snapshot is on the screen soon after, with no command.
    saveSnapshot(kSnapshot);
    const bool changed = eventually(
        [&] {
            const auto screen = server_->screenshot(*window);
            return screen && screen->pixels != empty->pixels;
        },
        kNewSnapshotDeadline);
    EXPECT_TRUE(changed) << "the window did not change in time: "
                         << shown->unread(BackgroundProgram::Stream::err);
    EXPECT_TRUE(showsWhatRenderDraws(*shown, *window, drawing))
        << "the window does not show the new snapshot";
}

TEST(DesktopReloadTest, ReloadReachesARunningHostAndNoneIsAnError) {
    if (const auto missing = XServer::missingProgram()) GTEST_SKIP() << *missing << " is not installed";
    const TemporaryFolder folder("reload-bus");
    const auto bus = desktop_test::SessionBus::start(folder.path());
    if (!bus) GTEST_SKIP() << "no dbus-daemon";
    const auto server = XServer::start();
    ASSERT_NE(server, nullptr);
    const std::vector<std::string> environment = server->environment(
        {"DBUS_SESSION_BUS_ADDRESS=" + bus->address(), "HOME=" + folder.path().string(), "NO_AT_BRIDGE=1",
         "XDG_CONFIG_HOME=" + (folder.path() / "config").string(), "GDK_BACKEND=x11"});

    const auto reload = [&] {
        const auto program = BackgroundProgram::start({kBinary, "reload"}, environment);
        const auto status = program->wait(10s);
        return std::pair{status ? WEXITSTATUS(*status) : -1, program->unread(BackgroundProgram::Stream::err)};
    };
    const auto [noneStatus, noneMessage] = reload();
    EXPECT_EQ(noneStatus, 1);
    EXPECT_NE(noneMessage.find("no widget host is running"), std::string::npos) << noneMessage;

    const auto shown = BackgroundProgram::start({kBinary, "show", "--family", "small"}, environment);
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(server->findWindow("vexla-widget"));
    ASSERT_TRUE(lineContaining(*shown, "(start)"));  // the first pass
    const auto [status, message] = reload();
    EXPECT_EQ(status, 0) << message;
    EXPECT_TRUE(lineContaining(*shown, "(a reload request)"))
        << shown->unread(BackgroundProgram::Stream::err);
}

}  // namespace
