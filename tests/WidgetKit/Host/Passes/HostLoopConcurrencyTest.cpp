// The host loop while its extension is slow or hung: the passes run off the main loop, which keeps
// answering `reload` and signals; requests meanwhile fold into one pass after. Named for the
// hardening run, which repeats these under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gio/gio.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Support/SessionBus.h"
#include "Support/TemporaryFolder.h"
#include "Support/XServer.h"
#include "WidgetKit/Host/Client/ExtensionProcess.h"
#include "WidgetKit/Host/Commands/CommandDispatcher.h"
#include "WidgetKit/Host/Session/HostBusName.h"
#include "WidgetKit/Host/Session/ReloadRequest.h"
#include "WidgetKit/StaticConfiguration.h"
#include "WidgetKit/WidgetBundleBuilder.h"

namespace widgetkit {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kProgram = "vexla-widget";
// Bounds a wait for something that should come at once; never reached when the code works.
constexpr auto kDeadline = 20s;

enum class StampKeys : std::uint8_t { date };
std::string_view stringValue(StampKeys /*key*/) {
    return "date";
}

struct StampEntry {
    foundation::Date date;
    void encode(foundation::Encoder& encoder) const {
        encoder.container<StampKeys>().encode(date.secondsSince1970(), StampKeys::date);
    }
};

// A provider the tests never reach: their extensions answer in its place.
struct StampProvider {
    using Entry = StampEntry;
    [[nodiscard]] Entry placeholder(const TimelineProviderContext& /*context*/) const { return {}; }
    void getSnapshot(const TimelineProviderContext& /*context*/,
                     const SnapshotCompletion<Entry>& done) const {
        done(Entry{});
    }
    void getTimeline(const TimelineProviderContext& /*context*/,
                     const TimelineCompletion<Entry>& done) const {
        done(Timeline<Entry>{{Entry{}}, TimelineReloadPolicy::never()});
    }
};

struct StampView {
    StampEntry entry;
};

struct StampWidget {
    [[nodiscard]] auto body() const {
        return StaticConfiguration(std::string("Stamp"), StampProvider{},
                                   [](const StampEntry& entry) { return StampView{entry}; })
            .configurationDisplayName("Stamp")
            .supportedFamilies({WidgetFamily::systemSmall, WidgetFamily::systemMedium});
    }
};

// The host's output, written from the pass thread and read from the test's.
class SharedOutput final : public HostOutput {
  public:
    std::error_code write(std::string_view text) override {
        const std::lock_guard lock(lock_);
        out_ += text;
        return {};
    }
    void error(std::string_view text) override {
        const std::lock_guard lock(lock_);
        err_ += text;
    }
    [[nodiscard]] std::string err() {
        const std::lock_guard lock(lock_);
        return err_;
    }

  private:
    std::mutex lock_;
    std::string out_;
    std::string err_;
};

// Extensions that answer every request at once, but hold the first pass's first timeline until the
// test lets it go.
class HeldExtensions {
  public:
    ExtensionStarter starter() {
        return [this] {
            started_.fetch_add(1);
            return std::make_unique<Session>(*this);
        };
    }
    [[nodiscard]] int started() const { return started_.load(); }

    bool waitUntilHeld() {
        std::unique_lock lock(lock_);
        return changed_.wait_for(lock, kDeadline, [this] { return held_; });
    }
    void release() {
        {
            const std::lock_guard lock(lock_);
            released_ = true;
        }
        changed_.notify_all();
    }
    // Whether the held timeline is still unanswered.
    [[nodiscard]] bool holding() {
        const std::lock_guard lock(lock_);
        return held_ && !released_;
    }

  private:
    class Session final : public ExtensionSession {
      public:
        explicit Session(HeldExtensions& owner) : owner_(owner) {}
        ExtensionResult exchange(const ExtensionRequest& request) override {
            const foundation::Date now = foundation::Date::now();
            if (std::holds_alternative<ProviderRequest>(request)) {
                owner_.hold();
                ProviderReply reply;
                reply.entries.push_back(ReplyEntry{now, "{}", std::nullopt});
                reply.policy = TimelineReloadPolicy::after(now.addingTimeInterval(3600));
                return ExtensionReply(std::move(reply));
            }
            RenderReply reply;
            reply.picture = "a picture";
            return ExtensionReply(std::move(reply));
        }

      private:
        HeldExtensions& owner_;
    };

    void hold() {
        std::unique_lock lock(lock_);
        if (held_) return;
        held_ = true;
        changed_.notify_all();
        changed_.wait_for(lock, kDeadline, [this] { return released_; });
    }

    std::atomic<int> started_ = 0;
    std::mutex lock_;
    std::condition_variable changed_;
    bool held_ = false;
    bool released_ = false;
};

// `connections` × `calls` callers of the host's "reload" action at once, each connection (as a
// `reload` command has) keeping under the bus's limit of pending replies; how many were answered
// before the call timeout.
int activateReload(const std::string& name, int connections, int calls) {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    struct Calls {
        int pending = 0;
        int answered = 0;
    } outstanding;
    std::vector<GDBusConnection*> opened;
    const std::string path = applicationObjectPath(name).value_or("/");
    for (int c = 0; c < connections; ++c) {
        GError* error = nullptr;
        gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
            address,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        g_free(address);
        if (connection == nullptr) {
            ADD_FAILURE() << error->message;
            g_clear_error(&error);
            continue;
        }
        opened.push_back(connection);
        for (int i = 0; i < calls; ++i) {
            ++outstanding.pending;
            g_dbus_connection_call(
                connection, name.c_str(), path.c_str(), "org.gtk.Actions", "Activate",
                g_variant_new("(sava{sv})", "reload", nullptr, nullptr), G_VARIANT_TYPE("()"),
                G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, nullptr,
                [](GObject* source, GAsyncResult* result, gpointer data) {
                    auto& into = *static_cast<Calls*>(data);
                    if (GVariant* reply =
                            g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr)) {
                        g_variant_unref(reply);
                        ++into.answered;
                    }
                    --into.pending;
                },
                &outstanding);
        }
    }
    while (outstanding.pending > 0) g_main_context_iteration(context, TRUE);
    for (GDBusConnection* connection : opened) {
        g_dbus_connection_close_sync(connection, nullptr, nullptr);
        g_object_unref(connection);
    }
    while (g_main_context_iteration(context, FALSE) == TRUE) {
    }
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    return outstanding.answered;
}

// A session bus of the test's own, made the process's.
class TestBus {
  public:
    TestBus() : bus_(desktop_test::SessionBus::start(folder_.path())) {
        if (bus_) setenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().c_str(), 1);
    }
    [[nodiscard]] bool running() const { return bus_ != nullptr; }
    [[nodiscard]] const TemporaryFolder& folder() const { return folder_; }

  private:
    TemporaryFolder folder_{"host-loop-bus"};
    std::unique_ptr<desktop_test::SessionBus> bus_;
};

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST(ConcurrencyHostLoop, ReloadsDuringASlowPassAreAnsweredAtOnceAndFoldIntoOnePass) {
    const TestBus bus;
    if (!bus.running()) GTEST_SKIP() << "no dbus-daemon";
    HeldExtensions extensions;
    SharedOutput output;
    const CommandContext context(WidgetBundleBuilder::buildBlock(StampWidget{}), kProgram, output, {},
                                 extensions.starter());
    const std::string outDir = (bus.folder().path() / "out").string();

    struct Seen {
        int answered = 0;
        std::chrono::milliseconds took{0};
        bool heldThroughout = false;
        ReloadRequestOutcome request;
        int passesAfter = 0;
    } seen;
    std::thread callers([&] {
        if (extensions.waitUntilHeld()) {
            const auto start = Clock::now();
            seen.answered = activateReload(hostApplicationID(kProgram), 10, 50);
            // What `reload` itself finds while the pass still runs.
            seen.request = requestReloadOfEveryHost(kProgram);
            seen.took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
            seen.heldThroughout = extensions.holding();
        }
        extensions.release();
        // The folded pass, and time for any other to start.
        const auto end = Clock::now() + kDeadline;
        while (occurrences(output.err(), "(a reload request)") == 0 && Clock::now() < end) {
            std::this_thread::sleep_for(20ms);
        }
        std::this_thread::sleep_for(1s);
        seen.passesAfter = extensions.started();
        kill(getpid(), SIGTERM);
    });
    const HostStatus status =
        dispatchCommandLine(context, std::vector<std::string>{"run", "--out-dir", outDir});
    callers.join();

    EXPECT_EQ(status, HostStatus::success) << output.err();
    EXPECT_EQ(seen.answered, 500);
    EXPECT_EQ(seen.request.failure, std::nullopt);
    EXPECT_EQ(seen.request.reached, 1);
    EXPECT_TRUE(seen.heldThroughout) << "the first pass ended before the calls were answered";
    EXPECT_LT(seen.took, 10s);
    // The first pass, then one for everything that came while it ran.
    EXPECT_EQ(seen.passesAfter, 2) << output.err();
    EXPECT_EQ(occurrences(output.err(), "(start)"), 1U) << output.err();
    EXPECT_EQ(occurrences(output.err(), "(a reload request)"), 1U) << output.err();
}

// `show` in a child process whose extension reads its request and never answers.
pid_t showWithHungExtension(const desktop_test::XServer& server, const std::string& home, int errPipe) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    dup2(errPipe, STDERR_FILENO);
    setenv("DISPLAY", server.display().c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("GDK_BACKEND", "x11", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    setenv("HOSTILE_REPLY", "hang", 1);
    StandardHostOutput output;
    const CommandContext context(WidgetBundleBuilder::buildBlock(StampWidget{}), kProgram, output, {}, [] {
        return startChildExtension(kProgram, false, VEXLA_HOSTILE_EXTENSION);
    });
    const HostStatus status =
        dispatchCommandLine(context, std::vector<std::string>{"show", "--family", "small"});
    _exit(static_cast<int>(status));
}

std::string drained(int descriptor) {
    std::string text;
    char buffer[4096];
    for (ssize_t got = 0; (got = read(descriptor, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

TEST(ConcurrencyHostLoop, AHungExtensionLeavesTheWindowAnsweringAndSIGTERMEndsItAtOnce) {
    if (const auto missing = desktop_test::XServer::missingProgram()) {
        GTEST_SKIP() << *missing << " is not installed";
    }
    const TestBus bus;
    if (!bus.running()) GTEST_SKIP() << "no dbus-daemon";
    const auto server = desktop_test::XServer::start();
    ASSERT_NE(server, nullptr);
    int pipeEnds[2];
    ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
    // Read what is there, never waiting for a host that still runs.
    fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
    const pid_t shown = showWithHungExtension(*server, bus.folder().path().string(), pipeEnds[1]);
    close(pipeEnds[1]);
    ASSERT_GT(shown, 0);
    // Whatever fails below, no host is left behind.
    const std::unique_ptr<const pid_t, void (*)(const pid_t*)> reaped(&shown, [](const pid_t* pid) {
        if (waitpid(*pid, nullptr, WNOHANG) == 0) {
            kill(*pid, SIGKILL);
            waitpid(*pid, nullptr, 0);
        }
    });

    // The host registers on the bus before its first pass, which then waits for its extension (and
    // would for the reply's whole deadline); every `reload` meanwhile is answered at once.
    const auto end = Clock::now() + kDeadline;
    while (requestReloadOfEveryHost(kProgram).reached == 0 && Clock::now() < end) {
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_LT(Clock::now(), end) << "the host never came on the bus: " << drained(pipeEnds[0]);
    for (int i = 0; i < 3; ++i) {
        const auto start = Clock::now();
        const ReloadRequestOutcome outcome = requestReloadOfEveryHost(kProgram);
        EXPECT_EQ(outcome.reached, 1) << "call " << i;
        EXPECT_LT(Clock::now() - start, 1s) << "call " << i;
    }

    // SIGTERM gives the hung extension up instead of waiting out its deadline.
    const auto stopping = Clock::now();
    ASSERT_EQ(kill(shown, SIGTERM), 0);
    int status = -1;
    pid_t waited = 0;
    while ((waited = waitpid(shown, &status, WNOHANG)) == 0 && Clock::now() - stopping < 10s) {
        std::this_thread::sleep_for(20ms);
    }
    if (waited == 0) {
        kill(shown, SIGKILL);
        waitpid(shown, &status, 0);
    }
    const std::string err = drained(pipeEnds[0]);
    close(pipeEnds[0]);
    EXPECT_NE(waited, 0) << "the host did not end on SIGTERM: " << err;
    EXPECT_LT(Clock::now() - stopping, 5s) << err;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err;
    EXPECT_EQ(err.find("did not answer in time"), std::string::npos) << err;
}

}  // namespace
}  // namespace widgetkit
