/*
 * Works out a lasting name for a monitor and stores it on the GdkMonitor object, so that later
 * calls answer from there. Under Wayland the name comes from a short blocking exchange with the
 * compositor: one round trip finds the xdg-output manager among the registry's globals, a second
 * hears what it calls the output. If that brings no name, maker and model stand in, and on other
 * displays the model alone.
 */
#include "WidgetKit/Host/Desktop/MonitorNames.h"

#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#include <wayland-client.h>

#include "xdg-output-unstable-v1-client-protocol.h"
#endif

#include <cstring>
#include <optional>

namespace widgetkit {
namespace {

constexpr const char* kNameKey = "widgetkit-monitor-name";

#ifdef GDK_WINDOWING_WAYLAND

// What the registry and the output said, on a queue of this lookup's own so that GTK's events are
// neither read nor dispatched here.
struct OutputLookup {
    // Bound by globalAdded and destroyed by waylandOutputName; stays null when the compositor
    // offers no manager of version 2 or later.
    zxdg_output_manager_v1* manager = nullptr;
    std::optional<std::string> name;
};

// Called for each global during the first round trip. The bind asks for version 2 whatever higher
// one is offered: an offer of 3 is bound as 2, an offer of 1 is passed over.
void globalAdded(void* data, wl_registry* registry, uint32_t id, const char* interface, uint32_t version) {
    auto& lookup = *static_cast<OutputLookup*>(data);
    // Version 2 is the first to send the output's name.
    if (lookup.manager == nullptr && std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0 &&
        version >= 2) {
        lookup.manager = static_cast<zxdg_output_manager_v1*>(
            wl_registry_bind(registry, id, &zxdg_output_manager_v1_interface, 2));
    }
}

void globalRemoved(void* /*data*/, wl_registry* /*registry*/, uint32_t /*id*/) {}

// Static, because libwayland keeps the pointer to a listener and does not copy the table.
constexpr wl_registry_listener kRegistryListener{&globalAdded, &globalRemoved};

void ignorePosition(void*, zxdg_output_v1*, int32_t, int32_t) {}
void ignoreSize(void*, zxdg_output_v1*, int32_t, int32_t) {}
void ignoreDone(void*, zxdg_output_v1*) {}
void ignoreDescription(void*, zxdg_output_v1*, const char*) {}
// Copies the text: an event's string lasts only as long as its dispatch.
void outputNamed(void* data, zxdg_output_v1* /*output*/, const char* name) {
    if (name != nullptr) static_cast<OutputLookup*>(data)->name = name;
}

constexpr zxdg_output_v1_listener kOutputListener{&ignorePosition, &ignoreSize, &ignoreDone, &outputNamed,
                                                  &ignoreDescription};

std::optional<std::string> waylandOutputName(GdkMonitor* monitor) {
    GdkDisplay* display = gdk_monitor_get_display(monitor);
    if (!GDK_IS_WAYLAND_DISPLAY(display) || !GDK_IS_WAYLAND_MONITOR(monitor)) return std::nullopt;
    wl_output* output = gdk_wayland_monitor_get_wl_output(monitor);
    wl_display* connection = gdk_wayland_display_get_wl_display(display);
    if (output == nullptr || connection == nullptr) return std::nullopt;
    wl_event_queue* queue = wl_display_create_queue(connection);
    // Objects made through the wrapper start out on its queue. Moving the registry to the queue
    // after making it would leave a moment in which its events could land on GTK's.
    auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(connection));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), queue);
    OutputLookup lookup;
    wl_registry* registry = wl_display_get_registry(wrapped);
    wl_registry_add_listener(registry, &kRegistryListener, &lookup);
    // When this returns, the globals have been announced and globalAdded has had its chance to
    // bind the manager.
    wl_display_roundtrip_queue(connection, queue);
    if (lookup.manager != nullptr) {
        // On the private queue too: a new proxy takes the queue of the one it is made from, here
        // registry to manager to output.
        zxdg_output_v1* described = zxdg_output_manager_v1_get_xdg_output(lookup.manager, output);
        zxdg_output_v1_add_listener(described, &kOutputListener, &lookup);
        wl_display_roundtrip_queue(connection, queue);
        zxdg_output_v1_destroy(described);
        zxdg_output_manager_v1_destroy(lookup.manager);
    }
    // The queue goes last, since the proxies attached to it must be gone before it is destroyed.
    wl_registry_destroy(registry);
    wl_proxy_wrapper_destroy(wrapped);
    wl_event_queue_destroy(queue);
    return lookup.name;
}

#endif

std::string describedName(GdkMonitor* monitor) {
#ifdef GDK_WINDOWING_WAYLAND
    if (std::optional<std::string> name = waylandOutputName(monitor); name && !name->empty()) return *name;
    // A Wayland monitor's model is the output's model, not its connector: the maker goes with it.
    if (GDK_IS_WAYLAND_MONITOR(monitor)) {
        const char* maker = gdk_monitor_get_manufacturer(monitor);
        const char* model = gdk_monitor_get_model(monitor);
        // Maker "Acme" and model "M1" give "Acme M1"; with no maker the result is "M1", without a
        // leading space.
        std::string name = maker != nullptr ? maker : "";
        if (model != nullptr && model[0] != '\0') name += (name.empty() ? "" : " ") + std::string(model);
        return name;
    }
#endif
    // Under X11 the model is RandR's name of the output.
    const char* model = gdk_monitor_get_model(monitor);
    return model != nullptr ? model : "";
}

}  // namespace

std::string monitorName(GdkMonitor* monitor) {
    if (monitor == nullptr) return {};
    if (const auto* known = static_cast<const char*>(g_object_get_data(G_OBJECT(monitor), kNameKey))) {
        return known;
    }
    std::string name = describedName(monitor);
    // An empty name is stored as well, as a non-null empty string, so a monitor without a name is
    // not asked again.
    g_object_set_data_full(G_OBJECT(monitor), kNameKey, g_strdup(name.c_str()), &g_free);
    return name;
}

}  // namespace widgetkit
