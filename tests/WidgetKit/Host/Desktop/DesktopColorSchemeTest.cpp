// The desktop's colour scheme against a settings portal of the test's own on a private session bus,
// and GTK's setting under a private X server. Each case runs in a child process: GIO keeps one
// session bus connection, and GTK one display, for a process's life.

#include "WidgetKit/Host/Desktop/DesktopColorScheme.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Support/ChildProcess.h"
#include "Support/SessionBus.h"
#include "Support/TemporaryFolder.h"
#include "Support/XServer.h"

namespace widgetkit {
namespace {

using std::chrono::milliseconds;

// Shared by the fake portal's handler and the changes the tests emit, so a test that wants to be
// ignored has to pass some other namespace or key.
constexpr const char* kAppearance = "org.freedesktop.appearance";

// The settings portal as the desktop runs it, in a thread of its own with its own connection, so
// that it answers while the code under test waits for it. Holds one value for the colour scheme.
class FakeSettingsPortal {
  public:
    // Read is exported in both cases; only ReadOne depends on this. Against readOnly, a call to
    // ReadOne gets a D-Bus error and the caller has to turn to Read.
    enum class Methods { readOne, readOnly };  // a current portal, or one from before ReadOne

    // Sinks the floating `value`, so the portal owns one reference for its whole life, then blocks
    // until the thread has either set everything up or failed. The thread keeps its own copy of
    // the address, but borrows `ready` from this frame.
    FakeSettingsPortal(const std::string& address, Methods methods, GVariant* value)
        : methods_(methods), value_(g_variant_ref_sink(value)) {
        std::promise<bool> ready;
        auto started = ready.get_future();
        thread_ = std::thread([this, address, &ready] { serve(address, ready); });
        // This wait also publishes connection_ and loop_, which the thread writes before it
        // fulfils the promise; after it, this thread can read both without a lock.
        ready_ = started.get();
    }
    // The running thread and the registered D-Bus object both hold `this`, so the portal has to
    // stay at one address.
    FakeSettingsPortal(const FakeSettingsPortal&) = delete;
    FakeSettingsPortal& operator=(const FakeSettingsPortal&) = delete;
    // A null loop means setup failed and serve() returns by itself. Otherwise quitting the loop
    // lets serve() close its connection. The join comes before the unref because the method
    // handler reads value_ on that thread.
    ~FakeSettingsPortal() {
        if (loop_ != nullptr) g_main_loop_quit(loop_);
        thread_.join();
        g_variant_unref(value_);
    }

    // False when connecting, exporting the object or taking the name failed. The tests then return
    // "no portal", which matches no expected result and so fails with a readable cause.
    [[nodiscard]] bool ready() const { return ready_; }

    // Emits SettingChanged for the namespace and key, with `value` (floating, taken).
    void emitChange(const char* nameSpace, const char* key, GVariant* value) const {
        // Needs ready(), since connection_ may be null otherwise. With no destination the signal
        // is a broadcast. value_ stays as it was: a later Read still answers what the constructor
        // was given, and only the signal carries the new value.
        g_dbus_connection_emit_signal(connection_, nullptr, "/org/freedesktop/portal/desktop",
                                      "org.freedesktop.portal.Settings", "SettingChanged",
                                      g_variant_new("(ssv)", nameSpace, key, value), nullptr);
        // Emitting only queues the message; the flush waits until it has been written out to the
        // bus.
        g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
    }

  private:
    // The thread's whole life: connect, export, take the name, report, then answer calls until the
    // destructor quits the loop. A failed setup skips the loop and goes straight to the cleanup.
    void serve(const std::string& address, std::promise<bool>& ready) {
        GMainContext* context = g_main_context_new();
        // GDBus delivers method calls to the context that was the thread's default when the object
        // was registered, so this has to precede exportSettings(), and the loop has to run on the
        // same context.
        g_main_context_push_thread_default(context);
        // A connection of its own rather than the shared one from g_bus_get_sync, so the portal
        // and the code under test are two separate peers on the bus.
        connection_ = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        // The object is exported before the name is taken, so whoever sees the name owned finds
        // the settings already there.
        bool registered = connection_ != nullptr && exportSettings() && ownName();
        if (registered) loop_ = g_main_loop_new(context, FALSE);
        // Comes after loop_ is assigned, because the destructor decides by loop_ whether there is
        // a loop to quit.
        ready.set_value(registered);
        if (registered) g_main_loop_run(loop_);
        if (loop_ != nullptr) g_main_loop_unref(loop_);
        if (connection_ != nullptr) {
            g_dbus_connection_close_sync(connection_, nullptr, nullptr);
            g_object_unref(connection_);
        }
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }

    bool exportSettings() {
        const std::string readOne =
            methods_ == Methods::readOne
                ? "<method name='ReadOne'><arg type='s' direction='in'/>"
                  "<arg type='s' direction='in'/><arg type='v' direction='out'/></method>"
                : "";
        const std::string xml =
            "<node><interface name='org.freedesktop.portal.Settings'>" + readOne +
            "<method name='Read'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
            "<arg type='v' direction='out'/></method>"
            "<signal name='SettingChanged'><arg type='s'/><arg type='s'/><arg type='v'/></signal>"
            "</interface></node>";
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml.c_str(), nullptr);
        if (node == nullptr) return false;
        // One table serves every portal, so the handler captures nothing and finds its portal
        // through the user data given at registration.
        static const GDBusInterfaceVTable vtable{
            +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
                auto* portal = static_cast<FakeSettingsPortal*>(data);
                const gchar* nameSpace = nullptr;
                const gchar* key = nullptr;
                // "&s" lends pointers into `parameters`; they are not freed here and last only as
                // long as it does.
                g_variant_get(parameters, "(&s&s)", &nameSpace, &key);
                if (g_strcmp0(nameSpace, kAppearance) != 0 || g_strcmp0(key, "color-scheme") != 0) {
                    // This answers the invocation and gives it up, so the handler must return
                    // without answering a second time.
                    g_dbus_method_invocation_return_dbus_error(
                        invocation, "org.freedesktop.portal.Error.NotFound", "no such setting");
                    return;
                }
                // Read answers one variant deeper than ReadOne.
                GVariant* value =
                    g_strcmp0(method, "Read") == 0 ? g_variant_new_variant(portal->value_) : portal->value_;
                // For a stored uint32 1, ReadOne answers a variant holding 1 and Read a variant
                // holding a variant holding 1. value_ is no longer floating, so each reply takes a
                // reference of its own and the same value can be sent again.
                g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
            },
            nullptr,
            nullptr,
            {}};
        const guint id =
            g_dbus_connection_register_object(connection_, "/org/freedesktop/portal/desktop",
                                              node->interfaces[0], &vtable, this, nullptr, nullptr);
        // The registration keeps its own reference to the interface description, so the parsed
        // node can go at once.
        g_dbus_node_info_unref(node);
        return id != 0;
    }

    bool ownName() {
        GVariant* reply = g_dbus_connection_call_sync(
            connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", g_variant_new("(su)", "org.freedesktop.portal.Desktop", 4u), G_VARIANT_TYPE("(u)"),
            G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        // Null when the call itself failed; that counts as not owning the name.
        if (reply == nullptr) return false;
        guint32 answer = 0;
        g_variant_get(reply, "(u)", &answer);
        g_variant_unref(reply);
        return answer == 1;  // the primary owner
    }

    Methods methods_;
    GVariant* value_;
    GDBusConnection* connection_ = nullptr;
    GMainLoop* loop_ = nullptr;
    std::thread thread_;
    bool ready_ = false;
};

// Counts the portal's SettingChanged signals as this process receives them.
class SignalsSeen {
  public:
    // g_bus_get_sync hands out the process's shared session connection, so this listens on the
    // same connection as other users of it in the child.
    SignalsSeen() : bus_(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
        if (bus_ == nullptr) return;
        // Neither key, namespace nor sender is filtered: signals that the code under test should
        // ignore are counted too, which is how a test knows that one has arrived.
        subscription_ = g_dbus_connection_signal_subscribe(
            bus_, nullptr, "org.freedesktop.portal.Settings", "SettingChanged", nullptr, nullptr,
            G_DBUS_SIGNAL_FLAGS_NONE,
            +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
                gpointer data) { ++*static_cast<int*>(data); },
            &count_, nullptr);
    }
    // The subscription holds the address of count_, so a copy would leave it pointing at the wrong
    // object.
    SignalsSeen(const SignalsSeen&) = delete;
    SignalsSeen& operator=(const SignalsSeen&) = delete;
    ~SignalsSeen() {
        if (bus_ == nullptr) return;
        g_dbus_connection_signal_unsubscribe(bus_, subscription_);
        g_object_unref(bus_);
    }
    [[nodiscard]] int count() const { return count_; }

  private:
    GDBusConnection* bus_;
    guint subscription_ = 0;
    int count_ = 0;
};

std::string name(ui::ColorScheme scheme) {
    return scheme == ui::ColorScheme::dark ? "dark" : "light";
}

// Runs the main loop until `done`, for a bounded time.
void iterateUntil(const std::function<bool()>& done) {
    // Iterations do not block, so the deadline is checked even when no event comes. Running out of
    // time is not reported here; the caller's comparison shows what is missing.
    const auto deadline = std::chrono::steady_clock::now() + milliseconds(5000);
    while (!done() && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, FALSE);
}

class DesktopColorSchemeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each test gets a fresh bus, so no portal name or signal carries over from another test.
        bus_ = desktop_test::SessionBus::start(folder_.path());
        if (!bus_) GTEST_SKIP() << "no dbus-daemon";
    }

    // Runs `body` in a child whose session bus is the private one; its result is what it returns.
    [[nodiscard]] hardening::ChildResult inChild(const std::function<std::string()>& body,
                                                 const char* busAddress = nullptr) const {
        const std::string address = busAddress != nullptr ? busAddress : bus_->address();
        return hardening::runInChild(
            [&] {
                // Has to happen before the body first asks for the session bus, because GIO
                // settles on an address at that point and keeps the connection.
                setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
                // Keeps the machine's own display, and with it the user's GTK setting, out of the
                // result; a test that wants a display sets one in its body.
                unsetenv("DISPLAY");
                return body();
            },
            milliseconds(20000));
    }

    // Declared before bus_, so the bus is destroyed while its folder still exists.
    TemporaryFolder folder_{"color-scheme"};
    std::unique_ptr<desktop_test::SessionBus> bus_;
};

TEST_F(DesktopColorSchemeTest, ThePortalsPreferenceDecides) {
    using Methods = FakeSettingsPortal::Methods;
    // `value` is a function so that each variant is made inside its own child and reaches the
    // portal floating. The last case adds two variants to the one in the reply, three in all, one
    // more than a Read answers with.
    const struct {
        Methods methods;
        std::function<GVariant*()> value;
        const char* scheme;
        const char* what;
    } cases[] = {
        {Methods::readOne, [] { return g_variant_new_uint32(1); }, "dark", "1 prefers dark"},
        {Methods::readOne, [] { return g_variant_new_uint32(2); }, "light", "2 prefers light"},
        {Methods::readOnly, [] { return g_variant_new_uint32(1); }, "dark", "a portal with Read only"},
        {Methods::readOne, [] { return g_variant_new_uint32(0); }, "light", "no preference: GTK's, unset"},
        {Methods::readOne, [] { return g_variant_new_uint32(7); }, "light", "a value it does not know"},
        {Methods::readOne, [] { return g_variant_new_string("dark"); }, "light", "a string"},
        {Methods::readOne, [] { return g_variant_new_int32(1); }, "light", "a signed number"},
        {Methods::readOne,
         [] { return g_variant_new_variant(g_variant_new_variant(g_variant_new_uint32(1))); }, "light",
         "wrapped too deep"},
    };
    for (const auto& entry : cases) {
        const auto result = inChild([&] {
            const FakeSettingsPortal portal(bus_->address(), entry.methods, entry.value());
            if (!portal.ready()) return std::string("no portal");
            const DesktopColorScheme scheme([](ui::ColorScheme) {});
            return name(scheme.current());
        });
        EXPECT_EQ(result.out, entry.scheme) << entry.what << result.err;
    }
}

TEST_F(DesktopColorSchemeTest, WithoutAPortalOrABusItIsGtksAndDoesNotWait) {
    // No one owns the portal's name on this bus.
    EXPECT_EQ(inChild([] { return name(DesktopColorScheme([](ui::ColorScheme) {}).current()); }).out,
              "light");
    // Nothing in this test makes a socket at this path, so connecting to the bus fails outright.
    const std::string noBus = "unix:path=" + (folder_.path() / "no-bus").string();
    const auto result =
        inChild([] { return name(DesktopColorScheme([](ui::ColorScheme) {}).current()); }, noBus.c_str());
    EXPECT_EQ(result.out, "light") << result.err;
}

TEST_F(DesktopColorSchemeTest, FollowsThePortalsChangesAndCallsOnlyOnARealOne) {
    const auto result = inChild([&] {
        const FakeSettingsPortal portal(bus_->address(), FakeSettingsPortal::Methods::readOne,
                                        g_variant_new_uint32(2));
        if (!portal.ready()) return std::string("no portal");
        std::vector<std::string> calls;
        const DesktopColorScheme scheme([&](ui::ColorScheme now) { calls.push_back(name(now)); });
        // Created after the scheme, so the scheme's construction and first reading are over before
        // counting starts.
        const SignalsSeen seen;
        std::string steps = name(scheme.current()) + ":";
        // Each step's calls, "-" for none, once the signal has reached every subscriber.
        const auto step = [&](const char* nameSpace, const char* key, GVariant* value) {
            const std::size_t before = calls.size();
            // Waiting for the count to rise is what gives "-" a meaning: the signal did arrive and
            // caused no call, rather than being still on its way.
            const int count = seen.count() + 1;
            portal.emitChange(nameSpace, key, value);
            iterateUntil([&] { return seen.count() >= count; });
            while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
            std::string made;
            // Calls are joined without a space, so a change reported twice in one step would read
            // "darkdark" and fail the comparison.
            for (std::size_t i = before; i < calls.size(); ++i) made += calls[i];
            steps += " " + (made.empty() ? std::string("-") : made);
        };
        step(kAppearance, "color-scheme", g_variant_new_uint32(1));
        // The same again, another key, another namespace, a value of another type: no change.
        step(kAppearance, "color-scheme", g_variant_new_uint32(1));
        // The scheme is dark here, so wrongly accepting this 2, or the one in the next step, would
        // show up as "light".
        step(kAppearance, "accent-color", g_variant_new_uint32(2));
        step("org.gnome.desktop.interface", "color-scheme", g_variant_new_uint32(2));
        step(kAppearance, "color-scheme", g_variant_new_string("light"));
        step(kAppearance, "color-scheme", g_variant_new_uint32(2));
        // No preference falls back to GTK's setting, here unset.
        step(kAppearance, "color-scheme", g_variant_new_uint32(1));
        // The step before went back to dark on purpose: from light, falling back to an unset GTK
        // setting would change nothing and show "-".
        step(kAppearance, "color-scheme", g_variant_new_uint32(0));
        return steps + " " + name(scheme.current());
    });
    // The first word is the scheme at construction and the last the one at the end; the eight
    // between are one for each step.
    EXPECT_EQ(result.out, "light: dark - - - - light dark light light") << result.err;
}

TEST_F(DesktopColorSchemeTest, WithoutAPreferenceFollowsGtksSetting) {
    if (desktop_test::findProgram("Xvfb") == std::nullopt) GTEST_SKIP() << "Xvfb is not installed";
    const auto server = desktop_test::XServer::start();
    ASSERT_NE(server, nullptr);
    const std::string display = server->display();
    const auto result = inChild([&] {
        // inChild has removed DISPLAY by now, and GTK reads it when it is initialised, so it has
        // to be set before gtk_init_check.
        setenv("DISPLAY", display.c_str(), 1);
        // Stops GTK from bringing up its accessibility bridge, which has no part in this test.
        setenv("NO_AT_BRIDGE", "1", 1);
        if (!gtk_init_check(nullptr, nullptr)) return std::string("no display");
        GtkSettings* settings = gtk_settings_get_default();
        const FakeSettingsPortal portal(bus_->address(), FakeSettingsPortal::Methods::readOne,
                                        g_variant_new_uint32(0));
        if (!portal.ready()) return std::string("no portal");
        std::vector<std::string> calls;
        const DesktopColorScheme scheme([&](ui::ColorScheme now) { calls.push_back(name(now)); });
        std::string seen = name(scheme.current()) + ":";
        // With the portal at 0, GTK's setting decides, so this alone has to produce the first
        // call, "dark".
        g_object_set(settings, "gtk-application-prefer-dark-theme", TRUE, nullptr);
        iterateUntil([&] { return !calls.empty(); });
        // A preference of the portal's wins over GTK's setting; without it again, GTK's counts.
        portal.emitChange(kAppearance, "color-scheme", g_variant_new_uint32(2));
        // Waits for the portal's "light" before GTK's setting is touched again, so that the two
        // changes cannot be mixed up.
        iterateUntil([&] { return calls.size() >= 2; });
        // Neither this nor the following 0 should cause a call: the portal's light holds first,
        // then GTK's setting, now off, gives light as well. Only the 1 after them makes the third
        // call; an extra one would appear in the list.
        g_object_set(settings, "gtk-application-prefer-dark-theme", FALSE, nullptr);
        portal.emitChange(kAppearance, "color-scheme", g_variant_new_uint32(0));
        portal.emitChange(kAppearance, "color-scheme", g_variant_new_uint32(1));
        iterateUntil([&] { return calls.size() >= 3; });
        for (const auto& call : calls) seen += " " + call;
        return seen;
    });
    // Light at the start, dark from GTK's setting, light from the portal's 2, dark from its 1.
    EXPECT_EQ(result.out, "light: dark light dark") << result.err;
}

}  // namespace
}  // namespace widgetkit
