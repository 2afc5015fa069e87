#include "WidgetKit/Host/Session/ReloadRequest.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <gio/gio.h>

#include "WidgetKit/Host/Session/HostBusName.h"

namespace widgetkit {

namespace {

// A host that is busy (or stuck) answers within this or counts as not reached (milliseconds).
constexpr int kCallTimeout = 2000;

struct GObjectRelease {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using Connection = std::unique_ptr<GDBusConnection, GObjectRelease>;

struct VariantRelease {
    void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
using Variant = std::unique_ptr<GVariant, VariantRelease>;

std::string messageOf(GError* error) {
    std::string message = error != nullptr ? error->message : "unknown error";
    g_clear_error(&error);
    return message;
}

// A connection of its own rather than the process's shared one, which ends the process when the
// bus goes away and keeps the address it first saw.
std::variant<Connection, std::string> sessionBus() {
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (address == nullptr) return "no session bus: " + messageOf(error);
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_free(address);
    if (connection == nullptr) return "no session bus: " + messageOf(error);
    g_dbus_connection_set_exit_on_close(connection, FALSE);
    return Connection(connection);
}

// The well-known names on the bus, or why the bus did not say.
std::variant<std::vector<std::string>, std::string> busNames(GDBusConnection* connection) {
    GError* error = nullptr;
    const Variant reply(g_dbus_connection_call_sync(
        connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames",
        nullptr, G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeout, nullptr, &error));
    if (!reply) return "the session bus did not list its names: " + messageOf(error);
    std::vector<std::string> names;
    GVariantIter* iterator = nullptr;
    const gchar* name = nullptr;
    g_variant_get(reply.get(), "(as)", &iterator);
    while (g_variant_iter_next(iterator, "&s", &name)) {
        names.emplace_back(name);
    }
    g_variant_iter_free(iterator);
    return names;
}

// The calls still out, and how many hosts took theirs.
struct Calls {
    int pending = 0;
    int reached = 0;
};

void activated(GObject* source, GAsyncResult* result, gpointer data) {
    auto& calls = *static_cast<Calls*>(data);
    GError* error = nullptr;
    if (GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error)) {
        g_variant_unref(reply);
        ++calls.reached;
    } else {
        // A host that quit since the names were listed, or a name that is no host: not reached.
        g_clear_error(&error);
    }
    --calls.pending;
}

// Asks each of `names` for its "reload" action (org.gtk.Actions.Activate), all at once.
int activateReload(GDBusConnection* connection, const std::vector<std::string>& names,
                   GMainContext* context) {
    Calls calls;
    for (const std::string& name : names) {
        const std::optional<std::string> path = applicationObjectPath(name);
        if (!path) continue;
        ++calls.pending;
        g_dbus_connection_call(connection, name.c_str(), path->c_str(), "org.gtk.Actions", "Activate",
                               g_variant_new("(sava{sv})", "reload", nullptr, nullptr), G_VARIANT_TYPE("()"),
                               G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeout, nullptr, &activated, &calls);
    }
    // Every call ends, with its answer or its timeout.
    while (calls.pending > 0) {
        g_main_context_iteration(context, TRUE);
    }
    return calls.reached;
}

// Lists the hosts of `program` and asks them all.
ReloadRequestOutcome reloadHosts(GDBusConnection* connection, const std::string& program,
                                 GMainContext* context) {
    auto names = busNames(connection);
    if (auto* failure = std::get_if<std::string>(&names)) return {0, std::move(*failure)};
    const std::string prefix = hostApplicationIDPrefix(program);
    std::vector<std::string> hosts;
    for (std::string& name : std::get<std::vector<std::string>>(names)) {
        if (name.starts_with(prefix)) hosts.push_back(std::move(name));
    }
    return {activateReload(connection, hosts, context), std::nullopt};
}

}  // namespace

ReloadRequestOutcome requestReloadOfEveryHost(const std::string& program) {
    // A context of this call's own, so that the answers come here whatever loop the caller runs.
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    ReloadRequestOutcome outcome;
    if (auto bus = sessionBus(); auto* failure = std::get_if<std::string>(&bus)) {
        outcome.failure = std::move(*failure);
    } else {
        GDBusConnection* connection = std::get<Connection>(bus).get();
        outcome = reloadHosts(connection, program, context);
        g_dbus_connection_close_sync(connection, nullptr, nullptr);
    }
    // What the closed connection still queued here, so that nothing is left holding it.
    while (g_main_context_iteration(context, FALSE) == TRUE) {
    }
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    return outcome;
}

}  // namespace widgetkit
