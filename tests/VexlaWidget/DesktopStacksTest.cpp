// `show` under real window managers of Debian (openbox, xfwm4) on a private X server: "show desktop"
// leaves the widget on screen, a normal window stays above it, a compositor started and stopped later
// switches its visual; its menu, a double click and an unopened link as a user meets them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>

#include "Support/BackgroundProgram.h"
#include "Support/SessionBus.h"
#include "Support/TemporaryFolder.h"
#include "Support/XServer.h"

namespace {

namespace fs = std::filesystem;
using desktop_test::BackgroundProgram;
using desktop_test::XServer;
using namespace std::chrono_literals;

const std::string kBinary = VEXLA_WIDGET_BINARY;

template <class Condition>
bool eventually(Condition done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return done();
}

std::string fileText(const fs::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The ids of the window manager's clients, bottom to top.
std::vector<std::string> stackingOrder(const XServer& server) {
    const auto result = server.run({"xprop", "-root", "-notype", "_NET_CLIENT_LIST_STACKING"});
    std::vector<std::string> ids;
    const std::size_t hash = result.out.find('#');
    if (hash == std::string::npos) return ids;
    std::istringstream words(result.out.substr(hash + 1));
    std::string id;
    while (words >> id) {
        if (!id.empty() && id.back() == ',') id.pop_back();
        ids.push_back(id);
    }
    return ids;
}

// xwininfo's "Map State:" and "Depth:" of a window.
std::string windowInfo(const XServer& server, const std::string& window, const std::string& field) {
    const auto result = server.run({"xwininfo", "-id", window});
    const std::size_t at = result.out.find(field + ":");
    if (at == std::string::npos) return {};
    const std::size_t start = result.out.find_first_not_of(' ', at + field.size() + 1);
    return result.out.substr(start, result.out.find('\n', start) - start);
}

// "0x1c00003" for xdotool's decimal id.
std::string hexId(const std::string& decimal) {
    std::ostringstream out;
    out << "0x" << std::hex << std::stoul(decimal);
    return out.str();
}

class DesktopStacksTest : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        if (const auto missing = XServer::missingProgram()) GTEST_SKIP() << *missing << " is not installed";
        for (const char* tool : {"wmctrl", "xwininfo", "xmessage", "dbus-daemon"}) {
            if (!desktop_test::findProgram(tool)) GTEST_SKIP() << tool << " is not installed";
        }
        if (!GetParam().empty() && !desktop_test::findProgram(GetParam())) {
            GTEST_SKIP() << GetParam() << " is not installed";
        }
        bus_ = desktop_test::SessionBus::start(folder_.path());
        ASSERT_NE(bus_, nullptr);
        server_ = XServer::start();
        ASSERT_NE(server_, nullptr) << "Xvfb did not start";
        fs::create_directories(folder_.path() / "config");
        fs::create_directories(folder_.path() / "data" / "applications");
        if (!GetParam().empty()) startWindowManager();
    }

    std::vector<std::string> environment() const {
        return server_->environment({"DBUS_SESSION_BUS_ADDRESS=" + bus_->address(),
                                     "HOME=" + folder_.path().string(), "NO_AT_BRIDGE=1", "GDK_BACKEND=x11",
                                     "XDG_CONFIG_HOME=" + (folder_.path() / "config").string(),
                                     "XDG_DATA_HOME=" + (folder_.path() / "data").string(),
                                     "XDG_DATA_DIRS=/nonexistent", "GSETTINGS_BACKEND=memory"});
    }

    // The window manager, once it has said so on the root window (_NET_SUPPORTING_WM_CHECK).
    void startWindowManager() {
        std::vector<std::string> argv{*desktop_test::findProgram(GetParam())};
        // xfwm4 composites by itself unless told not to: the compositor is the test's to start.
        if (GetParam() == "xfwm4") argv.emplace_back("--compositor=off");
        // The system's data folders: its themes are there.
        windowManager_ = BackgroundProgram::start(
            argv, server_->environment({"HOME=" + folder_.path().string(),
                                        "XDG_CONFIG_HOME=" + (folder_.path() / "wm").string(),
                                        "DBUS_SESSION_BUS_ADDRESS=" + bus_->address()}));
        ASSERT_NE(windowManager_, nullptr);
        ASSERT_TRUE(eventually(
            [&] {
                return server_->run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).out.find("window id") !=
                       std::string::npos;
            },
            10s))
            << GetParam() << " did not start";
    }

    std::unique_ptr<BackgroundProgram> show(const std::vector<std::string>& options = {}) {
        std::vector<std::string> argv{kBinary, "show", "--scale", "1", "--position", "100,100"};
        argv.insert(argv.end(), options.begin(), options.end());
        return BackgroundProgram::start(argv, environment());
    }

    // A handler for the widget's scheme that records each URL it is given.
    fs::path recordOpenedURLs() const {
        const fs::path recorded = folder_.path() / "opened.txt";
        const fs::path recorder = folder_.path() / "record-url";
        std::ofstream(recorder) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << recorded.string() << "'\n";
        fs::permissions(recorder, fs::perms::owner_all);
        std::ofstream(folder_.path() / "data" / "applications" / "recorder.desktop")
            << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << recorder.string()
            << " %u\nMimeType=x-scheme-handler/vexlamac;\nNoDisplay=true\n";
        std::ofstream(folder_.path() / "config" / "mimeapps.list")
            << "[Default Applications]\nx-scheme-handler/vexlamac=recorder.desktop\n";
        return recorded;
    }

    // Right click at (x, y) of the window, then the keys that choose an item of the menu.
    bool chooseFromMenu(const std::string& window, const std::vector<std::string>& keys) const {
        if (!server_->xdotool({"mousemove", "--window", window, "60", "60", "click", "3"})) return false;
        // The menu is up once it holds the keyboard: an override-redirect window of the host's.
        std::this_thread::sleep_for(500ms);
        std::vector<std::string> arguments{"key", "--delay", "100"};
        arguments.insert(arguments.end(), keys.begin(), keys.end());
        return server_->xdotool(arguments);
    }

    TemporaryFolder folder_{"desktop-stacks"};
    std::unique_ptr<desktop_test::SessionBus> bus_;
    std::unique_ptr<XServer> server_;
    std::unique_ptr<BackgroundProgram> windowManager_;
};

TEST_P(DesktopStacksTest, ShowDesktopLeavesItAndANormalWindowStaysAbove) {
    if (GetParam().empty()) GTEST_SKIP() << "needs a window manager";
    const auto shown = show({"--family", "small"});
    ASSERT_NE(shown, nullptr);
    const auto window = server_->findWindow("vexla-widget");
    ASSERT_TRUE(window) << shown->unread(BackgroundProgram::Stream::err);
    const auto before = server_->screenshot(*window);
    ASSERT_TRUE(before);

    // A normal window over part of it, then a click on the widget: the normal window stays above.
    const auto normal = BackgroundProgram::start(
        {*desktop_test::findProgram("xmessage"), "-geometry", "300x200+150+150", "a normal window"},
        environment());
    ASSERT_NE(normal, nullptr);
    const auto normalWindow = server_->findWindow("xmessage");
    ASSERT_TRUE(normalWindow);
    ASSERT_TRUE(server_->xdotool({"mousemove", "--window", *window, "20", "20", "click", "1"}));
    std::this_thread::sleep_for(300ms);
    const std::vector<std::string> order = stackingOrder(*server_);
    const auto widgetAt = std::find(order.begin(), order.end(), hexId(*window));
    const auto normalAt = std::find(order.begin(), order.end(), hexId(*normalWindow));
    ASSERT_NE(widgetAt, order.end());
    ASSERT_NE(normalAt, order.end());
    EXPECT_LT(widgetAt, normalAt) << "the widget is above a normal window";

    // "Show desktop": the normal window goes, the widget stays, on screen as it was.
    ASSERT_TRUE(server_->run({"wmctrl", "-k", "on"}).exitedWith(0));
    EXPECT_TRUE(
        eventually([&] { return windowInfo(*server_, *normalWindow, "Map State") == "IsUnMapped"; }, 5s))
        << GetParam() << " did not show the desktop";
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(windowInfo(*server_, *window, "Map State"), "IsViewable");
    const auto after = server_->screenshot(*window);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->pixels, before->pixels);
}

TEST_P(DesktopStacksTest, ACompositorStartedLaterSwitchesToTheAlphaVisualAndBack) {
    const auto xcompmgr = desktop_test::findProgram("xcompmgr");
    if (!xcompmgr) GTEST_SKIP() << "xcompmgr is not installed";
    const auto shown = show({"--family", "small"});
    ASSERT_NE(shown, nullptr);
    const auto first = server_->findWindow("vexla-widget");
    ASSERT_TRUE(first) << shown->unread(BackgroundProgram::Stream::err);
    EXPECT_EQ(windowInfo(*server_, *first, "Depth"), "24");
    const auto place = server_->geometry(*first);
    ASSERT_TRUE(place);

    // The window is made again with the other visual: found afresh each time, at the same place.
    const auto depthBecomes = [&](const std::string& depth) {
        return eventually(
            [&] {
                const auto window = server_->findWindow("vexla-widget", 1000ms);
                return window && windowInfo(*server_, *window, "Depth") == depth;
            },
            10s);
    };
    {
        const auto compositor = BackgroundProgram::start({*xcompmgr}, environment());
        ASSERT_NE(compositor, nullptr);
        EXPECT_TRUE(depthBecomes("32")) << shown->unread(BackgroundProgram::Stream::err);
        const auto window = server_->findWindow("vexla-widget");
        ASSERT_TRUE(window);
        const auto moved = server_->geometry(*window);
        ASSERT_TRUE(moved);
        EXPECT_EQ(moved->x, place->x);
        EXPECT_EQ(moved->y, place->y);
    }  // the compositor ends
    EXPECT_TRUE(depthBecomes("24")) << shown->unread(BackgroundProgram::Stream::err);
}

TEST_P(DesktopStacksTest, TheMenuStartsAtLoginAndClosesTheWidget) {
    const auto shown = show({"--family", "small"});
    ASSERT_NE(shown, nullptr);
    const auto window = server_->findWindow("vexla-widget");
    ASSERT_TRUE(window) << shown->unread(BackgroundProgram::Stream::err);

    // Reload now, Show small, Show medium, Start at login: the fourth item.
    const fs::path autostart = folder_.path() / "config" / "autostart" / "vexla-widget.desktop";
    ASSERT_TRUE(chooseFromMenu(*window, {"Down", "Down", "Down", "Down", "Return"}));
    ASSERT_TRUE(eventually([&] { return fs::exists(autostart); }, 5s))
        << shown->unread(BackgroundProgram::Stream::err);
    const std::string entry = fileText(autostart);
    EXPECT_NE(entry.find("[Desktop Entry]\nType=Application\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find(" show\n"), std::string::npos) << entry;
    // Chosen again, it is removed.
    ASSERT_TRUE(chooseFromMenu(*window, {"Down", "Down", "Down", "Down", "Return"}));
    EXPECT_TRUE(eventually([&] { return !fs::exists(autostart); }, 5s));

    // Show medium: a second window; Close widget, the last item: the host ends with 0.
    ASSERT_TRUE(chooseFromMenu(*window, {"Down", "Down", "Down", "Return"}));
    EXPECT_TRUE(eventually(
        [&] {
            const auto found =
                server_->run({"xdotool", "search", "--onlyvisible", "--classname", "vexla-widget"});
            return std::count(found.out.begin(), found.out.end(), '\n') == 2;
        },
        5s));
    ASSERT_TRUE(chooseFromMenu(*window, {"Up", "Return"}));
    const auto status = shown->wait(10s);
    ASSERT_TRUE(status) << "Close widget did not end the host";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
        << *status << ": " << shown->unread(BackgroundProgram::Stream::err);
}

TEST_P(DesktopStacksTest, ADoubleClickOpensOnce) {
    const fs::path recorded = recordOpenedURLs();
    const auto shown = show({"--family", "small"});
    ASSERT_NE(shown, nullptr);
    const auto window = server_->findWindow("vexla-widget");
    ASSERT_TRUE(window) << shown->unread(BackgroundProgram::Stream::err);
    ASSERT_TRUE(server_->xdotool(
        {"mousemove", "--window", *window, "60", "60", "click", "--repeat", "2", "--delay", "80", "1"}));
    ASSERT_TRUE(eventually([&] { return !fileText(recorded).empty(); }, 5s));
    std::this_thread::sleep_for(1000ms);
    EXPECT_EQ(fileText(recorded), "vexlamac://open/health\n");
    // Past the double click's time, a click is a click again.
    ASSERT_TRUE(server_->click(*window, 60, 60));
    EXPECT_TRUE(eventually(
        [&] { return fileText(recorded) == "vexlamac://open/health\nvexlamac://open/health\n"; }, 5s))
        << fileText(recorded);
}

// A stand-in for the desktop's notification server on the private bus (python3-dbus): prints each
// notification's summary and body, one line each, after "ready" once it owns the name.
constexpr const char* kNotificationServer = R"(import sys
import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

INTERFACE = 'org.freedesktop.Notifications'


class Server(dbus.service.Object):
    @dbus.service.method(INTERFACE, in_signature='susssasa{sv}i', out_signature='u')
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout):
        print(summary)
        print(body)
        sys.stdout.flush()
        return 1

    @dbus.service.method(INTERFACE, out_signature='as')
    def GetCapabilities(self):
        return ['body']

    @dbus.service.method(INTERFACE, out_signature='ssss')
    def GetServerInformation(self):
        return ('stand-in', 'test', '1', '1.2')

    @dbus.service.method(INTERFACE, in_signature='u')
    def CloseNotification(self, id):
        pass


DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
name = dbus.service.BusName(INTERFACE, bus)
Server(bus, '/org/freedesktop/Notifications')
print('ready')
sys.stdout.flush()
GLib.MainLoop().run()
)";

TEST_P(DesktopStacksTest, ALinkNoApplicationOpensIsADesktopNotification) {
    // python3-dbus with its GLib main loop.
    const auto python = desktop_test::findProgram("python3");
    if (!python) GTEST_SKIP() << "python3 is not installed";
    const auto probe = BackgroundProgram::start(
        {*python, "-c", "import dbus.mainloop.glib; from gi.repository import GLib"}, environment());
    const auto probed = probe ? probe->wait(10s) : std::nullopt;
    if (!probed || !WIFEXITED(*probed) || WEXITSTATUS(*probed) != 0) {
        GTEST_SKIP() << "python3-dbus or python3-gi is not installed";
    }
    const fs::path script = folder_.path() / "notifications.py";
    std::ofstream(script) << kNotificationServer;
    const auto server = BackgroundProgram::start({*python, script.string()}, environment());
    ASSERT_NE(server, nullptr);
    ASSERT_EQ(server->readLine(BackgroundProgram::Stream::out, 10s), "ready")
        << server->unread(BackgroundProgram::Stream::err);

    // No handler for the widget's scheme.
    const auto shown = show({"--family", "small"});
    ASSERT_NE(shown, nullptr);
    const auto window = server_->findWindow("vexla-widget");
    ASSERT_TRUE(window) << shown->unread(BackgroundProgram::Stream::err);
    ASSERT_TRUE(server_->click(*window, 60, 60));
    EXPECT_EQ(server->readLine(BackgroundProgram::Stream::out, 10s), "The link cannot be opened")
        << shown->unread(BackgroundProgram::Stream::err) << server->unread(BackgroundProgram::Stream::err);
    EXPECT_EQ(server->readLine(BackgroundProgram::Stream::out, 5s),
              "No application is set to open \u201cvexlamac:\u201d links.");
    // And the line on the error stream, as before.
    std::optional<std::string> line;
    do {
        line = shown->readLine(BackgroundProgram::Stream::err, 5s);
    } while (line && line->find("no application opens 'vexlamac:' links") == std::string::npos);
    EXPECT_TRUE(line);
}

// Openbox and xfwm4, and the bare server for what needs no window manager.
INSTANTIATE_TEST_SUITE_P(WindowManagers, DesktopStacksTest, ::testing::Values("openbox", "xfwm4", ""),
                         [](const auto& tested) {
                             return tested.param.empty() ? std::string("none") : tested.param;
                         });

}  // namespace
