// The widget window under a private X server, shown by a probe program in a process of its own:
// what the server has of it (size, place, hints, pixels), and what clicks and drags do.

#include "WidgetKit/Host/Desktop/WidgetWindow.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>

#include "Support/HostProcess.h"
#include "Support/SyntheticWidgetPicture.h"
#include "Support/TemporaryFolder.h"
#include "Support/XServer.h"
#include "WidgetKit/Host/Desktop/WindowPlaces.h"

namespace widgetkit {
namespace {

using desktop_test::BackgroundProgram;
using desktop_test::XServer;
using std::chrono::milliseconds;

constexpr milliseconds kShowTimeout{20000};
constexpr milliseconds kLineTimeout{10000};
constexpr ui::Size kSmall{170, 170};
constexpr ui::Size kWide{364, 170};

// Reads the probe's diagnostics up to its next "drawn": its last picture is on the screen. What came
// before goes to `diagnostics`.
bool waitUntilDrawn(BackgroundProgram& probe, std::string* diagnostics = nullptr) {
    while (const auto line = probe.readLine(BackgroundProgram::Stream::err, kShowTimeout)) {
        if (*line == "drawn") return true;
        if (diagnostics != nullptr) *diagnostics += *line + "\n";
    }
    return false;
}

// The probe's environment beside the display's: a home of the test's own, and no session bus, no
// accessibility bus, no settings daemon, so that nothing of the machine's desktop counts and nothing
// is started that would outlive the test.
std::vector<std::string> probeEnvironment(const std::filesystem::path& home,
                                          std::vector<std::string> display) {
    std::vector<std::string> environment = host_process::hostEnvironment();
    environment.insert(environment.end(), display.begin(), display.end());
    for (const std::string& entry :
         std::vector<std::string>{"HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / "config").string(),
                                  "XDG_RUNTIME_DIR=" + home.string(),
                                  "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (home / "no-bus").string(),
                                  "NO_AT_BRIDGE=1", "GSETTINGS_BACKEND=memory"}) {
        environment.push_back(entry);
    }
    return environment;
}

// The probe and its window on the server.
struct ShownWindow {
    std::unique_ptr<BackgroundProgram> probe;
    std::string window;

    std::optional<std::string> nextURL() const {
        return probe->readLine(BackgroundProgram::Stream::out, kLineTimeout);
    }
};

class WidgetWindowTest : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        if (const auto missing = XServer::missingProgram()) GTEST_SKIP() << *missing << " is not installed";
        server_ = XServer::start();
        ASSERT_NE(server_, nullptr) << "Xvfb did not start";
    }

    [[nodiscard]] int scale() const { return GetParam(); }
    [[nodiscard]] std::filesystem::path placesFile() const {
        return home_.path() / "config" / "vexla-widget" / "windows.ini";
    }

    // Starts the probe and waits until its first picture is on the screen.
    std::optional<ShownWindow> show(const std::vector<std::string>& arguments = {}) {
        std::vector<std::string> argv{WIDGET_WINDOW_PROBE};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const std::vector<std::string> environment = probeEnvironment(
            home_.path(),
            {"DISPLAY=" + server_->display(), "GDK_BACKEND=x11", "GDK_SCALE=" + std::to_string(scale())});
        auto probe = BackgroundProgram::start(argv, environment);
        if (!probe) return std::nullopt;
        if (!waitUntilDrawn(*probe)) {
            ADD_FAILURE() << "the probe drew nothing: " << probe->unread(BackgroundProgram::Stream::err);
            return std::nullopt;
        }
        auto window = server_->findWindow("vexla-widget");
        if (!window) return std::nullopt;
        return ShownWindow{std::move(probe), std::move(*window)};
    }

    // Every pixel the picture has opaque must be on the screen as it is in the picture.
    void expectScreenShows(const ShownWindow& shown, ui::Size points, const char* widgetURL) const {
        const WindowContent expected = desktop_test::syntheticWindowContent(points, scale(), widgetURL);
        const auto shot = server_->screenshot(shown.window);
        ASSERT_TRUE(shot);
        ASSERT_EQ(shot->width, expected.pixelWidth);
        ASSERT_EQ(shot->height, expected.pixelHeight);
        int opaque = 0;
        int different = 0;
        std::string firstDifference;
        for (int y = 0; y < expected.pixelHeight; ++y) {
            for (int x = 0; x < expected.pixelWidth; ++x) {
                std::uint32_t pixel = 0;
                std::memcpy(&pixel, expected.pixels.data() + y * expected.pixelStride + x * 4, sizeof pixel);
                if (pixel >> 24 != 0xff) continue;
                ++opaque;
                if (shot->at(x, y) == pixel) continue;
                if (different++ == 0) {
                    firstDifference = "(" + std::to_string(x) + ", " + std::to_string(y) +
                                      "): " + std::to_string(shot->at(x, y)) + " for " +
                                      std::to_string(pixel);
                }
            }
        }
        EXPECT_GT(opaque, expected.pixelWidth * expected.pixelHeight * 9 / 10);
        EXPECT_EQ(different, 0) << "first at " << firstDifference;
    }

    TemporaryFolder home_{"widget-window"};
    std::unique_ptr<XServer> server_;
};

TEST_P(WidgetWindowTest, IsExactlyThePictureDrawnPixelForPixel) {
    auto shown = show();
    ASSERT_TRUE(shown);
    const auto geometry = server_->geometry(shown->window);
    ASSERT_TRUE(geometry);
    EXPECT_EQ(geometry->width, 170 * scale());
    EXPECT_EQ(geometry->height, 170 * scale());
    expectScreenShows(*shown, kSmall, "vexlamac://widget");
}

TEST_P(WidgetWindowTest, ALaterPictureRedrawsAndResizesIt) {
    auto shown = show();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(shown->probe->signal(SIGUSR1));
    ASSERT_TRUE(waitUntilDrawn(*shown->probe));
    const auto geometry = server_->geometry(shown->window);
    ASSERT_TRUE(geometry);
    EXPECT_EQ(geometry->width, 364 * scale());
    EXPECT_EQ(geometry->height, 170 * scale());
    expectScreenShows(*shown, kWide, "vexlamac://wide");
}

TEST_P(WidgetWindowTest, AClickOpensTheInnermostLinkThereElseTheWidgetURL) {
    struct Click {
        ui::Point at;  // in points
        std::optional<std::string> opens;
    };
    // A click that opens nothing prints nothing: each is followed by one that opens a link, which
    // would show any line it printed.
    const Click clicks[] = {
        {{30, 120}, desktop_test::kInnerLinkURL},  // inside both links
        {{0.5, 0.5}, std::nullopt},                // a transparent corner is not the window's
        {{120, 150}, desktop_test::kOuterLinkURL},
        {{169, 169}, std::nullopt},
        {{30, 120}, desktop_test::kInnerLinkURL},
        {{85, 40}, "vexlamac://widget"},
        {{160.5, 100.5}, "vexlamac://widget"},  // just past the outer link's right edge
    };
    auto shown = show();
    ASSERT_TRUE(shown);
    for (const Click& click : clicks) {
        ASSERT_TRUE(server_->click(shown->window, static_cast<int>(click.at.x * scale()),
                                   static_cast<int>(click.at.y * scale())));
    }
    for (const Click& click : clicks) {
        if (!click.opens) continue;
        EXPECT_EQ(shown->nextURL(), click.opens) << "click at " << click.at.x << ", " << click.at.y;
    }
}

TEST_P(WidgetWindowTest, CarriesTheHintsOfAWidgetOnTheDesktop) {
    auto shown = show();
    ASSERT_TRUE(shown);
    const auto state = server_->property(shown->window, "_NET_WM_STATE");
    ASSERT_TRUE(state);
    for (const char* atom : {"_NET_WM_STATE_BELOW", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR",
                             "_NET_WM_STATE_SKIP_PAGER"}) {
        EXPECT_NE(state->find(atom), std::string::npos) << *state;
    }
    EXPECT_EQ(server_->property(shown->window, "WM_CLASS"),
              "WM_CLASS(STRING) = \"vexla-widget\", \"vexla-widget\"\n");
    EXPECT_EQ(server_->property(shown->window, "_NET_WM_NAME"),
              "_NET_WM_NAME(UTF8_STRING) = \"Mac Health\"\n");
    // Motif hints: the decorations field (flag 0x2) says none.
    EXPECT_EQ(server_->property(shown->window, "_MOTIF_WM_HINTS"),
              "_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x2, 0x0, 0x0, 0x0, 0x0\n");
}

TEST_P(WidgetWindowTest, ADraggedWindowKeepsItsPlaceAcrossStarts) {
    const WindowPlace moved{DefaultWindowPlaces::kFirst.x + 60, DefaultWindowPlaces::kFirst.y + 45};
    {
        auto shown = show();
        ASSERT_TRUE(shown);
        const auto start = server_->geometry(shown->window);
        ASSERT_TRUE(start);
        EXPECT_EQ(start->x, DefaultWindowPlaces::kFirst.x * scale());
        EXPECT_EQ(start->y, DefaultWindowPlaces::kFirst.y * scale());

        // Press, a first motion past the threshold starts the move, the rest moves the window with
        // the pointer from where it was pressed. The pointer goes to its end until the window is
        // there, in case a motion came before the move had started.
        const int pressX = start->x + 85 * scale();
        const int pressY = start->y + 40 * scale();
        const auto to = [this](int x, int y) {
            return server_->xdotool({"mousemove", std::to_string(x), std::to_string(y)});
        };
        ASSERT_TRUE(to(pressX, pressY));
        ASSERT_TRUE(server_->xdotool({"mousedown", "1"}));
        ASSERT_TRUE(to(pressX + 20 * scale(), pressY));
        const int endX = pressX + 60 * scale();
        const int endY = pressY + 45 * scale();
        std::optional<desktop_test::WindowGeometry> end;
        for (int attempt = 0; attempt < 50; ++attempt) {
            ASSERT_TRUE(to(endX + 1, endY));
            ASSERT_TRUE(to(endX, endY));
            end = server_->geometry(shown->window);
            if (end && end->x == moved.x * scale() && end->y == moved.y * scale()) break;
        }
        ASSERT_TRUE(server_->xdotool({"mouseup", "1"}));
        ASSERT_TRUE(end);
        EXPECT_EQ(end->x, moved.x * scale());
        EXPECT_EQ(end->y, moved.y * scale());

        // Saved once the window rests.
        const WindowPlaces places(placesFile());
        for (int attempt = 0; attempt < 100 && places.saved("small") != moved; ++attempt) {
            std::this_thread::sleep_for(milliseconds(100));
        }
        EXPECT_EQ(places.saved("small"), moved);

        // The drag was no click: the first URL is the next click's.
        ASSERT_TRUE(server_->click(shown->window, 85 * scale(), 40 * scale()));
        EXPECT_EQ(shown->nextURL(), "vexlamac://widget");

        ASSERT_TRUE(shown->probe->signal(SIGTERM));
        const auto status = shown->probe->wait(milliseconds(10000));
        ASSERT_TRUE(status) << "SIGTERM did not end it";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    }
    {
        auto shown = show();
        ASSERT_TRUE(shown);
        const auto place = server_->geometry(shown->window);
        ASSERT_TRUE(place);
        EXPECT_EQ(place->x, moved.x * scale());
        EXPECT_EQ(place->y, moved.y * scale());
    }
    {
        // A position asked for wins over the saved one.
        auto shown = show({"--position", "300,200"});
        ASSERT_TRUE(shown);
        const auto place = server_->geometry(shown->window);
        ASSERT_TRUE(place);
        EXPECT_EQ(place->x, 300 * scale());
        EXPECT_EQ(place->y, 200 * scale());
    }
}

// Under a Wayland compositor without the layer shell (weston), a plain window: it shows its picture,
// says nothing about the missing protocol, and ends cleanly.
TEST(WidgetWindowOnWayland, WithoutTheLayerShellIsAPlainWindow) {
    const auto weston = desktop_test::findProgram("weston");
    if (!weston) GTEST_SKIP() << "weston is not installed";
    const TemporaryFolder home("widget-window-wayland");  // private: the compositor's runtime folder
    const auto compositor = BackgroundProgram::start(
        {*weston, "--backend=headless-backend.so", "--socket=widget-test", "--idle-time=0"},
        {"PATH=/usr/bin:/bin", "HOME=" + home.path().string(), "XDG_RUNTIME_DIR=" + home.path().string()});
    ASSERT_NE(compositor, nullptr);
    for (int attempt = 0; attempt < 100 && !std::filesystem::exists(home.path() / "widget-test"); ++attempt) {
        std::this_thread::sleep_for(milliseconds(100));
    }
    ASSERT_TRUE(std::filesystem::exists(home.path() / "widget-test")) << "weston did not start";

    auto probe = BackgroundProgram::start(
        {WIDGET_WINDOW_PROBE},
        probeEnvironment(home.path(), {"WAYLAND_DISPLAY=widget-test", "GDK_BACKEND=wayland"}));
    ASSERT_NE(probe, nullptr);
    std::string diagnostics;
    ASSERT_TRUE(waitUntilDrawn(*probe, &diagnostics)) << probe->unread(BackgroundProgram::Stream::err);
    EXPECT_EQ(diagnostics.find("Layer Shell"), std::string::npos) << diagnostics;
    ASSERT_TRUE(probe->signal(SIGTERM));
    const auto status = probe->wait(milliseconds(10000));
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    // Wayland says no window where it is: nothing is saved for it.
    EXPECT_FALSE(std::filesystem::exists(home.path() / "config" / "vexla-widget" / "windows.ini"));
}

INSTANTIATE_TEST_SUITE_P(Scales, WidgetWindowTest, ::testing::Values(1, 2),
                         [](const auto& tested) { return "scale" + std::to_string(tested.param); });

}  // namespace
}  // namespace widgetkit
