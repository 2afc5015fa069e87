// The `reload` request over D-Bus, against a session bus of the test's own.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gio/gio.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Support/MainLoopSupport.h"
#include "Support/RecordingHostOutput.h"
#include "Support/TemporaryFolder.h"
#include "WidgetKit/Host/Commands/Commands.h"
#include "WidgetKit/Host/Desktop/ReloadTriggers.h"
#include "WidgetKit/Host/Session/HostBusName.h"
#include "WidgetKit/Host/Session/ReloadRequest.h"

namespace widgetkit {
namespace {

using namespace std::chrono_literals;
using main_loop::iterateUntil;

constexpr auto kDeadline = 10s;
constexpr const char* kProgram = "vexla-widget";

// Sets an environment variable for a scope, then puts back what was there.
class ScopedEnvironment {
  public:
    // Only the pointer to the name is kept, so the name must outlive this object; the callers pass
    // string literals.
    ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
        // The old value is copied before setenv, which may invalidate the pointer that getenv
        // returned.
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment() {
        // A variable that was set but empty comes back as empty; one that was absent is removed
        // again, which programs can tell apart.
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// A dbus-daemon of the suite's own, made the session bus while it runs.
class PrivateSessionBus {
  public:
    // Each early return leaves environment_ empty, so running() is false and the tests skip
    // instead of failing.
    PrivateSessionBus() {
        gchar* program = g_find_program_in_path("dbus-daemon");
        if (program == nullptr) return;
        // Without --nofork the daemon could detach, and pid_ would no longer name the process to
        // stop. The address goes to descriptor 1, the pipe read below.
        gchar* argv[] = {program, const_cast<gchar*>("--session"), const_cast<gchar*>("--nofork"),
                         const_cast<gchar*>("--print-address=1"), nullptr};
        int out = -1;
        GError* error = nullptr;
        // GLib must leave the child unreaped, because the destructor waits for it with waitpid
        // itself.
        const gboolean started = g_spawn_async_with_pipes(
            nullptr, argv, nullptr,
            static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDERR_TO_DEV_NULL), nullptr,
            nullptr, &pid_, nullptr, &out, nullptr, &error);
        g_free(program);
        if (started == FALSE) {
            g_clear_error(&error);
            // Zero marks that there is no child; the destructor must not pass it to kill, where 0
            // means the whole process group.
            pid_ = 0;
            return;
        }
        std::string address = readLine(out);
        close(out);
        // The daemon may still be running here; pid_ stays set, so the destructor ends it.
        if (address.empty()) return;
        environment_.emplace("DBUS_SESSION_BUS_ADDRESS", address);
    }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;
    ~PrivateSessionBus() {
        // The variable is put back first, so that it never names a bus that has already stopped.
        environment_.reset();
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        // Waits until the daemon is really gone and leaves no zombie behind.
        waitpid(pid_, &status, 0);
        g_spawn_close_pid(pid_);
    }

    [[nodiscard]] bool running() const { return environment_.has_value(); }

  private:
    // The address the daemon prints when it is ready, within the deadline.
    static std::string readLine(int descriptor) {
        std::string line;
        const auto end = std::chrono::steady_clock::now() + kDeadline;
        // The line may come in pieces, so reading goes on until the newline. Polling in slices of
        // 100 ms lets the deadline be checked even when the daemon prints nothing.
        while (!line.ends_with('\n') && std::chrono::steady_clock::now() < end) {
            pollfd ready{descriptor, POLLIN, 0};
            if (poll(&ready, 1, 100) <= 0) continue;
            char buffer[256];
            const ssize_t count = read(descriptor, buffer, sizeof buffer);
            // End of file or a read error means that no more of the address will come, so there is
            // no point in waiting out the deadline.
            if (count <= 0) return {};
            line.append(buffer, static_cast<std::size_t>(count));
        }
        // Reached without a newline only when time ran out; a partial address is dropped rather
        // than used.
        if (!line.ends_with('\n')) return {};
        line.pop_back();
        return line;
    }

    GPid pid_ = 0;
    std::optional<ScopedEnvironment> environment_;
};

// A host as run and show make it: the application registered under its id, the triggers on it.
class RegisteredHost {
  public:
    explicit RegisteredHost(const std::string& id)
        : application_(g_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS)) {
        GError* error = nullptr;
        // Registering also succeeds when another process or object already owns the id, but then
        // as a remote that forwards to the owner. Such a host would get no reloads of its own, so
        // it does not count as registered.
        registered_ = g_application_register(application_, nullptr, &error) == TRUE &&
                      g_application_get_is_remote(application_) == FALSE;
        g_clear_error(&error);
        // The shared connection would end the test process when the suite's bus stops.
        if (GDBusConnection* connection = g_application_get_dbus_connection(application_)) {
            g_dbus_connection_set_exit_on_close(connection, FALSE);
        }
        // The handler captures this object, which is why copying is deleted. It runs from the main
        // loop, so `reloads` fills only while a test iterates that loop, and needs no lock.
        triggers_.emplace(
            std::vector<std::filesystem::path>{}, home_.path(), application_,
            ReloadHandlers{[this](const PassReason& reason) { reloads.push_back(reason.text); }, {}});
    }
    RegisteredHost(const RegisteredHost&) = delete;
    RegisteredHost& operator=(const RegisteredHost&) = delete;
    ~RegisteredHost() {
        // Members are destroyed after this body, so without the reset the triggers would outlive
        // the reference to the application they were given.
        triggers_.reset();
        g_object_unref(application_);
    }

    [[nodiscard]] bool registered() const { return registered_; }
    std::vector<std::string> reloads;

  private:
    TemporaryFolder home_{"reload-home"};
    GApplication* application_;
    bool registered_ = false;
    std::optional<ReloadTriggers> triggers_;
};

// Runs `request` on a thread of its own while this thread's loop serves the hosts.
template <class Request>
auto whileServing(Request request) {
    // The hosts live in this process and answer from this thread's loop; a blocking request made
    // on the same thread would wait for replies that nobody could send. The reference keeps the
    // context valid for the worker's wakeup.
    GMainContext* context = g_main_context_ref_thread_default();
    std::atomic<bool> finished = false;
    auto future = std::async(std::launch::async, [&] {
        auto result = request();
        // Set before the wakeup: the other way round, the loop could wake, still see false and go
        // back to sleep.
        finished = true;
        g_main_context_wakeup(context);
        return result;
    });
    EXPECT_TRUE(iterateUntil([&] { return finished.load(); }, kDeadline));
    // This blocks until the request returns, even if the wait above timed out, so the worker never
    // outlives the locals it uses by reference.
    auto result = future.get();
    g_main_context_unref(context);
    return result;
}

using RecordingOutput = host_test::RecordingHostOutput;
using host_test::CommandOutcome;

// Calls the command's function directly with hand-made arguments, so parsing and dispatch are not
// covered here; runHostProgram goes through the real program.
CommandOutcome runReloadCommand() {
    RecordingOutput output;
    const CommandContext context(WidgetBundleContent{}, kProgram, output);
    ParsedArguments arguments;
    arguments.command = "reload";
    // The output is written on the worker thread and read only after whileServing has collected
    // its result, so the recording needs no lock.
    const HostStatus status = whileServing([&] { return requestReload(context, arguments); });
    return {status, output.out, output.err};
}

// A program that could not be started also has no status; `err` then holds the reason.
struct ProgramOutcome {
    std::optional<int> status;  // absent when it did not exit by itself in time
    std::string out;
    std::string err;
};

// Runs the host program with `arguments` while this thread's loop serves the hosts.
ProgramOutcome runHostProgram(const std::vector<std::string>& arguments) {
    // The array borrows the characters of `arguments` and must end in a null pointer.
    std::vector<const gchar*> argv{VEXLA_WIDGET_BINARY};
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    GError* error = nullptr;
    GSubprocess* process = g_subprocess_newv(
        argv.data(),
        static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_PIPE),
        &error);
    if (process == nullptr) {
        // The message is copied into the outcome before the error that owns it is freed.
        ProgramOutcome failed{std::nullopt, {}, error->message};
        g_clear_error(&error);
        return failed;
    }
    struct Finished {
        bool done = false;
        gchar* out = nullptr;
        gchar* err = nullptr;
    } finished;
    // Asynchronous, because the program's calls are answered by hosts on this same loop. Both
    // pipes are drained together, so the child cannot block on a full one.
    g_subprocess_communicate_utf8_async(
        process, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto& into = *static_cast<Finished*>(data);
            g_subprocess_communicate_utf8_finish(G_SUBPROCESS(source), result, &into.out, &into.err, nullptr);
            into.done = true;
        },
        &finished);
    ProgramOutcome outcome;
    // After a forced exit the loop runs again, because the callback still has to write into
    // `finished`, which lives on this stack frame.
    if (!iterateUntil([&] { return finished.done; }, kDeadline)) g_subprocess_force_exit(process);
    iterateUntil([&] { return finished.done; }, kDeadline);
    // False for a program ended by a signal, as a forced exit does, so the status stays empty and
    // matches no expected code.
    if (g_subprocess_get_if_exited(process) == TRUE) outcome.status = g_subprocess_get_exit_status(process);
    // The pointers stay null if the communication failed, and a std::string must not be built from
    // null.
    outcome.out = finished.out != nullptr ? finished.out : "";
    outcome.err = finished.err != nullptr ? finished.err : "";
    g_free(finished.out);
    g_free(finished.err);
    g_object_unref(process);
    return outcome;
}

// One daemon serves the whole suite, so a bus name left owned by one test would be seen by the
// next. Each test must give up its names before it ends.
class ReloadRequestTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { bus_ = new PrivateSessionBus; }
    static void TearDownTestSuite() {
        delete bus_;
        bus_ = nullptr;
    }
    void SetUp() override {
        // A skip in SetUp also keeps the test's body from running, so the bodies can rely on a
        // bus.
        if (!bus_->running()) GTEST_SKIP() << "no dbus-daemon to run a session bus";
    }

    static PrivateSessionBus* bus_;
};

PrivateSessionBus* ReloadRequestTest::bus_ = nullptr;

// The prefix uses the last path component, with each byte outside letters, digits and underscore
// replaced: the two UTF-8 bytes of "é" give two underscores. A leading digit gets an underscore in
// front, an empty name becomes one, and 400 characters are cut to 200 to leave room for the
// process id.
TEST(HostApplicationIDTest, IsAValidIDPerProcessSharedByEveryPathToTheProgram) {
    const std::string pid = std::to_string(getpid());
    const struct {
        std::string program;
        std::string prefix;
    } cases[] = {
        {"vexla-widget", "org.widgetkit.Host.vexla_widget."},
        {"/usr/local/bin/vexla-widget", "org.widgetkit.Host.vexla_widget."},
        {"./vexla.widget", "org.widgetkit.Host.vexla_widget."},
        {"3d-clock", "org.widgetkit.Host._3d_clock."},
        {"", "org.widgetkit.Host._."},
        {"caf\xc3\xa9", "org.widgetkit.Host.caf__."},
        {std::string(400, 'w'), "org.widgetkit.Host." + std::string(200, 'w') + "."},
    };
    for (const auto& c : cases) {
        const std::string id = hostApplicationID(c.program);
        EXPECT_TRUE(g_application_id_is_valid(id.c_str())) << id;
        EXPECT_TRUE(g_dbus_is_name(id.c_str())) << id;
        EXPECT_EQ(hostApplicationIDPrefix(c.program), c.prefix) << c.program;
        EXPECT_EQ(id, c.prefix + "p" + pid);
        EXPECT_TRUE(applicationObjectPath(id).has_value()) << id;
    }
}

// The screen number is dropped, so ":0" and ":0.0" both give "d_0", and "localhost:10.0" gives
// "dlocalhost_10". The id keeps the program's common prefix, by which a reload request finds it
// next to the per-process ids.
TEST(HostApplicationIDTest, TheDesktopWidgetHasOneIDPerUserAndDisplayThatReloadFinds) {
    const struct {
        std::string display;
        std::string id;
    } cases[] = {
        {":0", "org.widgetkit.Host.vexla_widget.show.u1000.d_0"},
        {":0.0", "org.widgetkit.Host.vexla_widget.show.u1000.d_0"},
        {"wayland-1", "org.widgetkit.Host.vexla_widget.show.u1000.dwayland_1"},
        {"localhost:10.0", "org.widgetkit.Host.vexla_widget.show.u1000.dlocalhost_10"},
        {"", "org.widgetkit.Host.vexla_widget.show.u1000.d"},
    };
    for (const auto& c : cases) {
        const std::string id = desktopApplicationID("/usr/bin/vexla-widget", 1000, c.display);
        EXPECT_EQ(id, c.id) << c.display;
        EXPECT_TRUE(g_application_id_is_valid(id.c_str())) << id;
        EXPECT_TRUE(id.starts_with(hostApplicationIDPrefix("vexla-widget"))) << id;
        EXPECT_TRUE(applicationObjectPath(id).has_value()) << id;
    }
    EXPECT_NE(desktopApplicationID("vexla-widget", 1000, ":0"),
              desktopApplicationID("vexla-widget", 1001, ":0"));
    // A display name too long for the bus keeps its end, where displays differ.
    const std::string long1 = desktopApplicationID(std::string(400, 'w'), 0, std::string(300, 'x') + "1");
    const std::string long2 = desktopApplicationID(std::string(400, 'w'), 0, std::string(300, 'x') + "2");
    // D-Bus allows names of at most 255 bytes. The inputs differ only in their last character, so
    // cutting the display's end instead of its start would make the two ids equal.
    EXPECT_LE(long1.size(), 255U);
    EXPECT_TRUE(g_application_id_is_valid(long1.c_str())) << long1;
    EXPECT_NE(long1, long2);
}

// Dots become slashes and "-" becomes "_", since path elements allow no hyphen. Empty elements
// have no valid path, hence no result for a trailing or double dot. The length 22 is passed
// explicitly so that the string keeps its embedded null byte and the "b" after it.
TEST(HostApplicationIDTest, ObjectPathsFollowGApplication) {
    const struct {
        std::string id;
        std::optional<std::string> path;
    } cases[] = {
        {"org.widgetkit.Host.vexla_widget.p12", "/org/widgetkit/Host/vexla_widget/p12"},
        {"org.widgetkit.Host.vexla_widget.p-1", "/org/widgetkit/Host/vexla_widget/p_1"},
        {"org.widgetkit.Host.vexla_widget.", std::nullopt},
        {"org.widgetkit..Host", std::nullopt},
        {std::string("org.widgetkit.Host.a\0b", 22), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(applicationObjectPath(c.id), c.path) << c.id;
    }
}

TEST_F(ReloadRequestTest, ReachesEveryHostOfTheProgramAndNoOther) {
    const std::string id = hostApplicationID(kProgram);
    RegisteredHost host(id);
    // Another process of the same program, and a host of another program.
    RegisteredHost sibling(id + "0");
    // Its prefix holds "other_widget", while the sibling's id merely has one more digit after the
    // process id and so still matches.
    RegisteredHost other(hostApplicationID("other-widget"));
    ASSERT_TRUE(host.registered() && sibling.registered() && other.registered());

    const ReloadRequestOutcome outcome = whileServing([] { return requestReloadOfEveryHost(kProgram); });
    EXPECT_EQ(outcome.failure, std::nullopt);
    EXPECT_EQ(outcome.reached, 2);
    // The count comes back from the request, but the handlers record on this loop, so it runs
    // until both lists are filled before they are compared.
    EXPECT_TRUE(iterateUntil([&] { return !host.reloads.empty() && !sibling.reloads.empty(); }, kDeadline));
    EXPECT_EQ(host.reloads, std::vector<std::string>{"a reload request"});
    EXPECT_EQ(sibling.reloads, std::vector<std::string>{"a reload request"});
    EXPECT_TRUE(other.reloads.empty());
}

TEST_F(ReloadRequestTest, ANameThatIsNoHostIsNotCounted) {
    // A name of the host's form that answers no action: owned, nothing exported.
    GError* error = nullptr;
    GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    ASSERT_NE(connection, nullptr) << error->message;
    g_dbus_connection_set_exit_on_close(connection, FALSE);
    // No ordinary process has id 0, so this name cannot clash with a real host's, yet it matches
    // the prefix that the request looks for.
    const std::string name = hostApplicationIDPrefix(kProgram) + "p0";
    GVariant* owned = g_dbus_connection_call_sync(
        connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", name.c_str(), 0U), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
        &error);
    ASSERT_NE(owned, nullptr) << error->message;
    g_variant_unref(owned);

    const ReloadRequestOutcome outcome = whileServing([] { return requestReloadOfEveryHost(kProgram); });
    EXPECT_EQ(outcome.failure, std::nullopt);
    // The name is found but its call is not answered as a host would, so it adds nothing to the
    // count, and it is not reported as a failure either.
    EXPECT_EQ(outcome.reached, 0);
    // The shared connection can stay open beyond this test, so dropping the reference alone need
    // not free the name for later tests.
    GVariant* released =
        g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                    "org.freedesktop.DBus", "ReleaseName", g_variant_new("(s)", name.c_str()),
                                    G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (released != nullptr) g_variant_unref(released);
    g_object_unref(connection);
}

// Called without whileServing, as there is no host on this thread that would have to answer.
TEST_F(ReloadRequestTest, NoHostReachesNone) {
    const ReloadRequestOutcome outcome = requestReloadOfEveryHost(kProgram);
    EXPECT_EQ(outcome.failure, std::nullopt);
    EXPECT_EQ(outcome.reached, 0);
}

TEST_F(ReloadRequestTest, TheCommandSaysHowManyOrFails) {
    {
        const CommandOutcome none = runReloadCommand();
        // Reaching no host is an error for the command, although the request itself reports no
        // failure for it.
        EXPECT_EQ(none.status, HostStatus::runtimeError);
        EXPECT_EQ(none.out, "");
        EXPECT_EQ(none.err, "vexla-widget: no widget host is running\n");
    }
    RegisteredHost host(hostApplicationID(kProgram));
    ASSERT_TRUE(host.registered());
    const CommandOutcome one = runReloadCommand();
    EXPECT_EQ(one.status, HostStatus::success);
    EXPECT_EQ(one.out, "1 widget host reloads\n");
    EXPECT_EQ(one.err, "");
    EXPECT_TRUE(iterateUntil([&] { return !host.reloads.empty(); }, kDeadline));
}

// The child inherits the bus address that the fixture put in the environment, so it reaches the
// host registered in this process.
TEST_F(ReloadRequestTest, TheProgramsReloadCommandReachesTheHosts) {
    const ProgramOutcome none = runHostProgram({"reload"});
    EXPECT_EQ(none.status, 1);
    // Searched for rather than compared whole, so other lines on the program's error stream do not
    // matter.
    EXPECT_NE(none.err.find("vexla-widget: no widget host is running\n"), std::string::npos) << none.err;

    RegisteredHost host(hostApplicationID(kProgram));
    ASSERT_TRUE(host.registered());
    const ProgramOutcome one = runHostProgram({"reload"});
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out, "1 widget host reloads\n");
    EXPECT_TRUE(iterateUntil([&] { return !host.reloads.empty(); }, kDeadline));
    EXPECT_EQ(host.reloads, std::vector<std::string>{"a reload request"});
}

// Outside the fixture on purpose: it needs no daemon and so runs even where the others skip. The
// address names a socket that nothing has created in a fresh folder, so connecting fails.
TEST(ReloadRequestWithoutBusTest, NoSessionBusIsAFailureWithTheReason) {
    const TemporaryFolder folder("reload-bus");
    const ScopedEnvironment address("DBUS_SESSION_BUS_ADDRESS",
                                    "unix:path=" + (folder.path() / "none").string());
    const ReloadRequestOutcome outcome = requestReloadOfEveryHost(kProgram);
    EXPECT_EQ(outcome.reached, 0);
    ASSERT_TRUE(outcome.failure.has_value());
    EXPECT_TRUE(outcome.failure->starts_with("no session bus: ")) << *outcome.failure;

    const CommandOutcome command = runReloadCommand();
    EXPECT_EQ(command.status, HostStatus::runtimeError);
    // The command passes on the request's own reason, with the program's name in front.
    EXPECT_TRUE(command.err.starts_with("vexla-widget: no session bus: ")) << command.err;
}

}  // namespace
}  // namespace widgetkit
