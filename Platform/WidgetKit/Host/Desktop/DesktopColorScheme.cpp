#include "WidgetKit/Host/Desktop/DesktopColorScheme.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Foundation/Unreachable.h"

namespace widgetkit {
namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettingsInterface = "org.freedesktop.portal.Settings";
constexpr const char* kAppearance = "org.freedesktop.appearance";
constexpr const char* kColorSchemeKey = "color-scheme";
constexpr const char* kPrefersDarkSetting = "gtk-application-prefer-dark-theme";

struct ErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};
using Error = std::unique_ptr<GError, ErrorDeleter>;

struct VariantDeleter {
    void operator()(GVariant* value) const { g_variant_unref(value); }
};
using Variant = std::unique_ptr<GVariant, VariantDeleter>;

// What a value of the portal's says: 1 prefers dark, 2 light, 0 (and any number it may add) states
// no preference; any other type (the peer may send anything) is no value of this setting. Read wraps
// the value in one more variant than ReadOne and the signal do.
enum class PortalValue { dark, light, noPreference, invalid };

PortalValue portalValue(GVariant* value) {
    Variant inner(g_variant_ref(value));
    for (int depth = 0; depth < 2 && g_variant_is_of_type(inner.get(), G_VARIANT_TYPE_VARIANT); ++depth) {
        inner.reset(g_variant_get_variant(inner.get()));
    }
    if (!g_variant_is_of_type(inner.get(), G_VARIANT_TYPE_UINT32)) return PortalValue::invalid;
    switch (g_variant_get_uint32(inner.get())) {
        case 1:
            return PortalValue::dark;
        case 2:
            return PortalValue::light;
        default:
            return PortalValue::noPreference;
    }
}

std::optional<ui::ColorScheme> preference(PortalValue value) {
    switch (value) {
        case PortalValue::dark:
            return ui::ColorScheme::dark;
        case PortalValue::light:
            return ui::ColorScheme::light;
        case PortalValue::noPreference:
        case PortalValue::invalid:
            return std::nullopt;
    }
    foundation::unreachable("portal value");
}

// A reply of type (v).
PortalValue portalValueInReply(GVariant* reply) {
    const Variant value(g_variant_get_child_value(reply, 0));
    return portalValue(value.get());
}

// An older portal has Read only.
bool isUnknownMethod(const GError* error) {
    if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD)) return true;
    if (!g_dbus_error_is_remote_error(error)) return false;
    gchar* name = g_dbus_error_get_remote_error(error);
    const bool unknown = g_strcmp0(name, "org.freedesktop.DBus.Error.UnknownMethod") == 0;
    g_free(name);
    return unknown;
}

}  // namespace

struct DesktopColorScheme::State {
    std::function<void(ui::ColorScheme)> changed;

    GDBusConnection* bus = nullptr;
    guint subscription = 0;
    GCancellable* cancellable = g_cancellable_new();  // cancels a late read when this goes
    std::optional<ui::ColorScheme> portalPreference;

    GtkSettings* settings = nullptr;
    gulong settingsHandler = 0;
    bool gtkPrefersDark = false;

    ui::ColorScheme current = ui::ColorScheme::light;

    explicit State(std::function<void(ui::ColorScheme)> givenChanged);
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State();

    void followPortal();
    void readPortalLater(const char* method);
    void readGtkSetting();
    [[nodiscard]] ui::ColorScheme resolved() const {
        if (portalPreference) return *portalPreference;
        return gtkPrefersDark ? ui::ColorScheme::dark : ui::ColorScheme::light;
    }
    void update();
};

DesktopColorScheme::State::State(std::function<void(ui::ColorScheme)> givenChanged)
    : changed(std::move(givenChanged)) {
    settings = gtk_settings_get_default();
    if (settings != nullptr) {
        g_object_ref(settings);
        settingsHandler = g_signal_connect(settings, (std::string("notify::") + kPrefersDarkSetting).c_str(),
                                           G_CALLBACK(+[](GObject*, GParamSpec*, gpointer data) {
                                               auto* state = static_cast<State*>(data);
                                               state->readGtkSetting();
                                               state->update();
                                           }),
                                           this);
        readGtkSetting();
    }
    followPortal();
    current = resolved();
}

DesktopColorScheme::State::~State() {
    g_cancellable_cancel(cancellable);
    g_object_unref(cancellable);
    if (subscription != 0) g_dbus_connection_signal_unsubscribe(bus, subscription);
    if (bus != nullptr) g_object_unref(bus);
    if (settings != nullptr) {
        g_signal_handler_disconnect(settings, settingsHandler);
        g_object_unref(settings);
    }
}

void DesktopColorScheme::State::followPortal() {
    GError* raw = nullptr;
    bus = g_bus_get_sync(G_BUS_TYPE_SESSION, cancellable, &raw);
    if (const Error error(raw); error) return;

    // Subscribed before the first read, so that no change falls between the two.
    subscription = g_dbus_connection_signal_subscribe(
        bus, kPortalName, kSettingsInterface, "SettingChanged", kPortalPath, kAppearance,
        G_DBUS_SIGNAL_FLAGS_NONE,
        +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
            gpointer data) {
            if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
            const gchar* nameSpace = nullptr;
            const gchar* key = nullptr;
            GVariant* rawValue = nullptr;
            g_variant_get(parameters, "(&s&sv)", &nameSpace, &key, &rawValue);
            const Variant value(rawValue);
            if (g_strcmp0(nameSpace, kAppearance) != 0 || g_strcmp0(key, kColorSchemeKey) != 0) return;
            // A value that is none of this setting's changes nothing.
            const PortalValue said = portalValue(value.get());
            if (said == PortalValue::invalid) return;
            auto* state = static_cast<State*>(data);
            state->portalPreference = preference(said);
            state->update();
        },
        this, nullptr);

    for (const char* method : {"ReadOne", "Read"}) {
        raw = nullptr;
        const Variant reply(g_dbus_connection_call_sync(
            bus, kPortalName, kPortalPath, kSettingsInterface, method,
            g_variant_new("(ss)", kAppearance, kColorSchemeKey), G_VARIANT_TYPE("(v)"),
            G_DBUS_CALL_FLAGS_NONE, kPortalTimeoutMilliseconds, cancellable, &raw));
        const Error error(raw);
        if (reply) {
            portalPreference = preference(portalValueInReply(reply.get()));
            return;
        }
        // A portal being started for us may take longer than a first answer can wait.
        if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) {
            readPortalLater(method);
            return;
        }
        if (!isUnknownMethod(error.get())) return;
    }
}

void DesktopColorScheme::State::readPortalLater(const char* method) {
    g_dbus_connection_call(
        bus, kPortalName, kPortalPath, kSettingsInterface, method,
        g_variant_new("(ss)", kAppearance, kColorSchemeKey), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE,
        -1, cancellable,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            GError* raw = nullptr;
            const Variant reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw));
            const Error error(raw);
            // Cancelled: the state is gone.
            if (!reply) return;
            auto* state = static_cast<State*>(data);
            state->portalPreference = preference(portalValueInReply(reply.get()));
            state->update();
        },
        this);
}

void DesktopColorScheme::State::readGtkSetting() {
    gboolean prefersDark = FALSE;
    g_object_get(settings, kPrefersDarkSetting, &prefersDark, nullptr);
    gtkPrefersDark = prefersDark != FALSE;
}

void DesktopColorScheme::State::update() {
    const ui::ColorScheme now = resolved();
    if (now == current) return;
    current = now;
    if (changed) changed(now);
}

DesktopColorScheme::DesktopColorScheme(std::function<void(ui::ColorScheme)> changed)
    : state_(std::make_unique<State>(std::move(changed))) {}

DesktopColorScheme::DesktopColorScheme(DesktopColorScheme&&) noexcept = default;
DesktopColorScheme& DesktopColorScheme::operator=(DesktopColorScheme&&) noexcept = default;
DesktopColorScheme::~DesktopColorScheme() = default;

ui::ColorScheme DesktopColorScheme::current() const {
    return state_->current;
}

}  // namespace widgetkit
