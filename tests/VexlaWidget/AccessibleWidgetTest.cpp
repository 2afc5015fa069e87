// The widget as a screen reader meets it on the desktop: a private X server, session bus and
// accessibility bus (at-spi2-core), and the running window read through AT-SPI by a Python reader
// (python3-pyatspi), everything as a throwaway user whose home holds the snapshot and a stand-in
// handler for the widget's links that records what it is asked to open.
#include <gtest/gtest.h>

#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "Support/BackgroundProgram.h"
#include "Support/ChildProcess.h"
#include "Support/SessionBus.h"
#include "Support/TemporaryFolder.h"
#include "Support/ThrowawayUser.h"
#include "Support/XServer.h"

namespace {

namespace fs = std::filesystem;
using desktop_test::BackgroundProgram;
using desktop_test::XServer;
using namespace std::chrono_literals;

const std::string kBinary = VEXLA_WIDGET_BINARY;
const std::string kReader = ACCESSIBLE_TREE_READER;
const std::string kPython = "/usr/bin/python3";
const std::string kBusLauncher = "/usr/libexec/at-spi-bus-launcher";
constexpr const char* kApplication = "vexla-widget";
constexpr int kWindowX = 40;
constexpr int kWindowY = 30;

// How soon a new snapshot must reach the reader; instrumented builds run several times slower.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr auto kReadOutDeadline = 12s;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr auto kReadOutDeadline = 12s;
#else
constexpr auto kReadOutDeadline = 3s;
#endif
#else
constexpr auto kReadOutDeadline = 3s;
#endif

std::string snapshotJSON(int score, const std::string& junk) {
    return R"({"date":"2026-03-02T09:41:00Z","healthScore":)" + std::to_string(score) +
           R"(,"issueCount":3,)" + junk + R"("diskTotal":994662584320,"diskFree":312400000000})";
}
const std::string kSnapshot = snapshotJSON(87, R"("safeJunk":6380000000,)");

// One accessible object as the reader saw it.
struct Seen {
    std::string role;
    std::string name;
    std::vector<std::string> states;
    std::vector<std::string> actions;
    std::optional<std::vector<int>> screen;  // x, y, width, height
    std::optional<std::vector<int>> window;
    std::vector<Seen> children;

    [[nodiscard]] bool has(const std::string& state) const {
        return std::find(states.begin(), states.end(), state) != states.end();
    }
    // The first object depth first with this name.
    [[nodiscard]] const Seen* find(const std::string& wanted) const {
        if (name == wanted) return this;
        for (const Seen& child : children) {
            if (const Seen* found = child.find(wanted)) return found;
        }
        return nullptr;
    }
    // "role name" of the children, in order.
    [[nodiscard]] std::vector<std::string> childLines() const {
        std::vector<std::string> lines;
        for (const Seen& child : children) lines.push_back(child.role + " " + child.name);
        return lines;
    }
};

std::optional<std::vector<int>> box(simdjson::dom::element element) {
    simdjson::dom::array values;
    if (element.get(values) != simdjson::SUCCESS || values.size() != 4) return std::nullopt;
    std::vector<int> numbers;
    for (const auto value : values) numbers.push_back(static_cast<int>(value.get_int64().value_unsafe()));
    return numbers;
}

Seen seen(simdjson::dom::element element) {
    Seen object;
    std::string_view text;
    if (element["role"].get(text) == simdjson::SUCCESS) object.role = text;
    if (element["name"].get(text) == simdjson::SUCCESS) object.name = text;
    simdjson::dom::array list;
    if (element["states"].get(list) == simdjson::SUCCESS) {
        for (const auto state : list) object.states.emplace_back(state.get_string().value_unsafe());
    }
    if (element["actions"].get(list) == simdjson::SUCCESS) {
        for (const auto action : list) object.actions.emplace_back(action.get_string().value_unsafe());
    }
    object.screen = box(element["screen"].value_unsafe());
    object.window = box(element["window"].value_unsafe());
    if (element["children"].get(list) == simdjson::SUCCESS) {
        for (const auto child : list) object.children.push_back(seen(child));
    }
    return object;
}

class AccessibleWidgetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const auto missing = XServer::missingProgram()) GTEST_SKIP() << *missing << " is not installed";
        if (access(kBusLauncher.c_str(), X_OK) != 0) GTEST_SKIP() << "at-spi2-core is not installed";
        if (!hardening::runProgram({kPython, "-c", "import pyatspi"}, {}).exitedWith(0)) {
            GTEST_SKIP() << "python3-pyatspi is not installed";
        }
        if (!user_.available()) GTEST_SKIP() << "needs root to make a throwaway user";
        server_ = XServer::start();
        ASSERT_NE(server_, nullptr) << "Xvfb did not start";

        // The stand-in handler of the widget's links, in the user's own data folder.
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
        fs::create_directories(user_.home() / "runtime");
        fs::permissions(user_.home() / "runtime", fs::perms::owner_all);
        fs::create_directories(user_.home() / "bus");
        user_.ownHome();
    }

    // 1. The session bus and on it the accessibility bus, both the user's, before any program that
    //    would look for them starts.
    bool startBuses() {
        bus_ = desktop_test::SessionBus::start(user_.home() / "bus", asUser({}));
        if (!bus_) {
            ADD_FAILURE() << "the session bus did not start";
            return false;
        }
        // The launcher reads its settings' schemas from the system's data folders.
        std::vector<std::string> launching = environment();
        std::replace(launching.begin(), launching.end(), std::string("XDG_DATA_DIRS=/nonexistent"),
                     std::string("XDG_DATA_DIRS=/usr/share"));
        launcher_ = BackgroundProgram::start(asUser({kBusLauncher, "--launch-immediately"}), launching);
        if (!launcher_) return false;
        for (int tries = 0; tries < 100; ++tries) {
            const hardening::ChildResult asked =
                runAsUser({"/usr/bin/dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                           "/org/a11y/bus", "org.a11y.Bus.GetAddress"});
            if (asked.exitedWith(0) && asked.out.find("unix:") != std::string::npos) return true;
            std::this_thread::sleep_for(100ms);
        }
        ADD_FAILURE() << "the accessibility bus did not start: "
                      << launcher_->unread(BackgroundProgram::Stream::err);
        return false;
    }

    std::vector<std::string> asUser(std::vector<std::string> argv) const {
        std::vector<std::string> prefixed{"/usr/bin/setpriv", "--reuid=" + std::to_string(user_.uid()),
                                          "--regid=" + std::to_string(user_.gid()), "--clear-groups", "--"};
        prefixed.insert(prefixed.end(), argv.begin(), argv.end());
        return prefixed;
    }

    // The desktop session of the user: no NO_AT_BRIDGE, so GTK loads the bridge to the readers.
    std::vector<std::string> environment() const {
        std::vector<std::string> entries = server_->environment(
            {"HOME=" + user_.home().string(), "XDG_CONFIG_HOME=" + (user_.home() / ".config").string(),
             "XDG_DATA_HOME=" + (user_.home() / ".local/share").string(), "XDG_DATA_DIRS=/nonexistent",
             "XDG_RUNTIME_DIR=" + (user_.home() / "runtime").string(), "GDK_BACKEND=x11",
             "GSETTINGS_BACKEND=memory"});
        if (bus_) entries.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus_->address());
        entries.insert(entries.end(), language_.begin(), language_.end());
        return entries;
    }

    hardening::ChildResult runAsUser(const std::vector<std::string>& argv) const {
        hardening::ProgramOptions options;
        options.uid = user_.uid();
        options.gid = user_.gid();
        options.environment = environment();
        options.timeout = 20s;
        return hardening::runProgram(argv, options);
    }

    void saveSnapshot(const std::string& json) const {
        const fs::path folder = user_.home() / "Library" / "Application Support" / "Vexla";
        fs::create_directories(folder);
        const fs::path staged = folder / ".widget.json.new";
        std::ofstream(staged) << json;
        user_.ownHome();
        fs::rename(staged, folder / "widget.json");
    }

    // 2. The widget in its window, shown by `show` as the user starts it, once its window is on the
    //    screen. Its extension sends what the reader meets with every picture.
    bool showWidget() {
        if (!startBuses()) return false;
        shown_ = BackgroundProgram::start(
            asUser({kBinary, "show", "--family", "medium", "--appearance", "dark", "--position",
                    std::to_string(kWindowX) + "," + std::to_string(kWindowY)}),
            environment());
        return shown_ && server_->findWindow(kApplication, 20s).has_value();
    }

    // The widget's window as the reader sees it now; absent while the application is not there.
    std::optional<Seen> readWindow() const {
        const hardening::ChildResult read = runAsUser({kPython, kReader, "dump", kApplication});
        if (!read.exitedWith(0)) return std::nullopt;
        simdjson::dom::parser parser;
        simdjson::dom::element root;
        if (parser.parse(read.out).get(root) != simdjson::SUCCESS) return std::nullopt;
        const Seen application = seen(root);
        if (application.children.size() != 1) return std::nullopt;
        return application.children.front();
    }

    // The window once `ready` holds of it, read again until it does or `timeout` passes.
    std::optional<Seen> readWindowWhen(const std::function<bool(const Seen&)>& ready,
                                       std::chrono::milliseconds timeout = 15s) const {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::optional<Seen> last;
        do {
            last = readWindow();
            if (last && ready(*last)) return last;
            std::this_thread::sleep_for(100ms);
        } while (std::chrono::steady_clock::now() < deadline);
        if (last) ADD_FAILURE() << "the reader still sees " << ::testing::PrintToString(widgetLines(*last));
        return std::nullopt;
    }

    // The container's children: what the widget reads out.
    static std::vector<std::string> widgetLines(const Seen& window) {
        return window.children.size() == 1 ? window.children.front().childLines()
                                           : std::vector<std::string>{};
    }

    bool act(const std::string& name) const {
        return runAsUser({kPython, kReader, "act", kApplication, name}).exitedWith(0);
    }

    [[nodiscard]] std::string recordedURLs() const {
        std::ifstream in(recorded_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            if (done()) return true;
            std::this_thread::sleep_for(50ms);
        }
        return done();
    }

    const hardening::ThrowawayUser user_;
    std::unique_ptr<XServer> server_;
    std::unique_ptr<desktop_test::SessionBus> bus_;
    std::unique_ptr<BackgroundProgram> launcher_;
    std::unique_ptr<BackgroundProgram> shown_;
    std::vector<std::string> language_{"LANG=C.UTF-8"};
    fs::path recorded_;
};

// The texts in reading order with their roles, every one showing and inside the window where the X
// server has it, and the window's own place on the screen the base of the screen's extents.
TEST_F(AccessibleWidgetTest, ReadsEveryTextAndTheLinkWithTheirPlaces) {
    saveSnapshot(kSnapshot);
    ASSERT_TRUE(showWidget());
    const auto window = readWindowWhen([](const Seen& seen) { return seen.find("Clean") != nullptr; });
    ASSERT_TRUE(window);
    EXPECT_EQ(window->role, "frame");
    EXPECT_EQ(window->name, "Mac Health");
    ASSERT_EQ(window->children.size(), 1U);
    const Seen& container = window->children.front();
    EXPECT_EQ(container.role, "panel");
    EXPECT_EQ(container.name, "Mac Health");
    EXPECT_EQ(container.actions, std::vector<std::string>{"click"});
    EXPECT_FALSE(container.has("focusable"));

    const std::vector<std::string> lines = container.childLines();
    ASSERT_EQ(lines.size(), 6U) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "label 87");
    EXPECT_EQ(lines[1], "label Good");
    EXPECT_EQ(lines[2], "label Vexla");
    EXPECT_NE(lines[3].find(" free of "), std::string::npos) << lines[3];  // live in `show`
    EXPECT_EQ(lines[4], "label 6.38 GB of junk to clean");
    EXPECT_EQ(lines[5], "push button Clean");

    const auto geometry = server_->geometry(*server_->findWindow(kApplication));
    ASSERT_TRUE(geometry);
    ASSERT_TRUE(container.window && container.screen);
    EXPECT_EQ(*container.window, (std::vector<int>{0, 0, geometry->width, geometry->height}));
    EXPECT_EQ(*container.screen,
              (std::vector<int>{geometry->x, geometry->y, geometry->width, geometry->height}));
    for (const Seen& element : container.children) {
        SCOPED_TRACE(element.name);
        EXPECT_TRUE(element.has("showing") && element.has("visible"));
        EXPECT_FALSE(element.has("focusable"));
        EXPECT_EQ(element.actions.empty(), element.role == "label");
        ASSERT_TRUE(element.window && element.screen);
        const std::vector<int>& inWindow = *element.window;
        EXPECT_GT(inWindow[2], 0);
        EXPECT_GT(inWindow[3], 0);
        EXPECT_GE(inWindow[0], 0);
        EXPECT_GE(inWindow[1], 0);
        EXPECT_LE(inWindow[0] + inWindow[2], geometry->width);
        EXPECT_LE(inWindow[1] + inWindow[3], geometry->height);
        EXPECT_EQ(*element.screen, (std::vector<int>{geometry->x + inWindow[0], geometry->y + inWindow[1],
                                                     inWindow[2], inWindow[3]}));
    }
    // Reading order: the ring's score and title sit left of the brand, which is above the disk line.
    const auto at = [&](std::size_t i) { return *container.children[i].window; };
    EXPECT_LT(at(0)[0], at(2)[0]);
    EXPECT_LT(at(2)[1], at(3)[1]);

    // A click where the reader says the button is opens what its action opens.
    const std::vector<int> clean = *container.find("Clean")->window;
    ASSERT_TRUE(
        server_->click(*server_->findWindow(kApplication), clean[0] + clean[2] / 2, clean[1] + clean[3] / 2));
    EXPECT_TRUE(eventually([&] { return recordedURLs() == "vexlamac://clean\n"; }, 5s)) << recordedURLs();
}

// Each action opens its URL once, through the desktop's handler, as a click there does.
TEST_F(AccessibleWidgetTest, TheActionsOpenTheLinkAndTheWidgetURL) {
    saveSnapshot(kSnapshot);
    ASSERT_TRUE(showWidget());
    ASSERT_TRUE(readWindowWhen([](const Seen& seen) { return seen.find("Clean") != nullptr; }));
    ASSERT_TRUE(act("Clean"));
    EXPECT_TRUE(eventually([&] { return recordedURLs() == "vexlamac://clean\n"; }, 5s)) << recordedURLs();
    ASSERT_TRUE(act("Mac Health"));
    EXPECT_TRUE(
        eventually([&] { return recordedURLs() == "vexlamac://clean\nvexlamac://open/health\n"; }, 5s))
        << recordedURLs();
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(recordedURLs(), "vexlamac://clean\nvexlamac://open/health\n");
}

// A new widget.json is read out within seconds, with nothing but the file written: the score's
// object tells its new name, and when the link goes the reader is told the children changed.
TEST_F(AccessibleWidgetTest, ANewSnapshotIsReadOutWithinSeconds) {
    saveSnapshot(kSnapshot);
    ASSERT_TRUE(showWidget());
    ASSERT_TRUE(readWindowWhen([](const Seen& seen) { return seen.find("87") != nullptr; }));

    auto listener =
        BackgroundProgram::start(asUser({kPython, kReader, "listen", kApplication, "30"}), environment());
    ASSERT_NE(listener, nullptr);
    ASSERT_EQ(listener->readLine(BackgroundProgram::Stream::out, 20s), "listening");

    const auto heard = [&](const std::string& wanted) {
        while (const auto line = listener->readLine(BackgroundProgram::Stream::out, kReadOutDeadline)) {
            if (line->find(wanted) != std::string::npos) return true;
        }
        return false;
    };
    const auto changed = std::chrono::steady_clock::now();
    saveSnapshot(snapshotJSON(92, R"("safeJunk":6380000000,)"));
    EXPECT_TRUE(heard(R"("type": "object:property-change:accessible-name", "role": "label", "name": "92")"))
        << listener->unread(BackgroundProgram::Stream::out);
    EXPECT_LT(std::chrono::steady_clock::now() - changed, kReadOutDeadline);
    const auto now = readWindowWhen([](const Seen& seen) { return seen.find("Excellent") != nullptr; }, 5s);
    ASSERT_TRUE(now);
    EXPECT_EQ(widgetLines(*now)[0], "label 92");

    saveSnapshot(snapshotJSON(92, R"("safeJunk":0,)"));
    EXPECT_TRUE(heard(R"("type": "object:children-changed:remove")"))
        << listener->unread(BackgroundProgram::Stream::out);
    EXPECT_TRUE(heard(R"("type": "object:children-changed:add")"))
        << listener->unread(BackgroundProgram::Stream::out);
    const auto cleaned = readWindowWhen([](const Seen& seen) { return seen.find("Clean") == nullptr; }, 5s);
    ASSERT_TRUE(cleaned);
    const std::vector<std::string> lines = widgetLines(*cleaned);
    ASSERT_EQ(lines.size(), 5U) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[4], "label No junk right now");
}

// Under a German locale the reader hears German, the container's name too.
TEST_F(AccessibleWidgetTest, ReadsOutInTheUsersLanguage) {
    const TemporaryFolder locales("accessible-widget-locales");
    const hardening::ChildResult made = hardening::runProgram(
        {"/usr/bin/localedef", "-i", "de_DE", "-f", "UTF-8", (locales.path() / "de_DE.UTF-8").string()}, {});
    if (!made.exitedWith(0) && !made.exitedWith(1)) GTEST_SKIP() << "localedef cannot make de_DE.UTF-8 here";
    fs::permissions(locales.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
    language_ = {"LANG=de_DE.UTF-8", "LOCPATH=" + locales.path().string()};
    saveSnapshot(kSnapshot);
    ASSERT_TRUE(showWidget());
    const auto window = readWindowWhen([](const Seen& seen) { return seen.find("Bereinigen") != nullptr; });
    ASSERT_TRUE(window);
    ASSERT_EQ(window->children.size(), 1U);
    EXPECT_EQ(window->children.front().name, "Mac-Zustand");
    const std::vector<std::string> lines = widgetLines(*window);
    ASSERT_EQ(lines.size(), 6U) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[1], "label Gut");
    EXPECT_NE(lines[3].find(" frei"), std::string::npos) << lines[3];
    EXPECT_EQ(lines[4], "label 6,38 GB Datenmüll zum Bereinigen");
    EXPECT_EQ(lines[5], "push button Bereinigen");
}

// `show` itself loads the bridge: its window is there for readers, the container named by the
// widget, and its action opens the widget URL through the desktop's handler.
TEST_F(AccessibleWidgetTest, ShowIsThereForReaders) {
    saveSnapshot(kSnapshot);
    ASSERT_TRUE(showWidget());
    const auto window = readWindowWhen([](const Seen& seen) {
        return seen.children.size() == 1 &&
               seen.children.front().actions == std::vector<std::string>{"click"};
    });
    ASSERT_TRUE(window) << shown_->unread(BackgroundProgram::Stream::err);
    EXPECT_EQ(window->name, "Mac Health");
    EXPECT_EQ(window->children.front().name, "Mac Health");
    ASSERT_TRUE(act("Mac Health"));
    EXPECT_TRUE(eventually([&] { return recordedURLs() == "vexlamac://open/health\n"; }, 5s))
        << recordedURLs();
}

}  // namespace
