/*
 * Settles whether GDK is limited to X11, going from cheap checks to costly ones: environment
 * variables first, then a short Wayland connection that looks through the compositor's globals,
 * then a trial X connection. Both probes close what they open, and any doubtful answer leaves
 * GDK's own choice in place.
 */
#include "WidgetKit/Host/Desktop/DesktopBackend.h"

#include <gdk/gdk.h>

#ifdef GDK_WINDOWING_X11
#include <X11/Xlib.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <wayland-client.h>
#endif

#include <cstdlib>
#include <cstring>
#include <optional>

namespace widgetkit {
namespace {

#ifdef GDK_WINDOWING_WAYLAND

// Runs once per global the compositor announces; `data` is the caller's flag, which is only ever
// set, so the order of globals does not matter.
void globalAdded(void* data, wl_registry* /*registry*/, uint32_t /*id*/, const char* interface,
                 uint32_t /*version*/) {
    if (std::strcmp(interface, "zwlr_layer_shell_v1") == 0) *static_cast<bool*>(data) = true;
}

void globalRemoved(void* /*data*/, wl_registry* /*registry*/, uint32_t /*id*/) {}

constexpr wl_registry_listener kRegistryListener{&globalAdded, &globalRemoved};

// Absent when no Wayland compositor answers.
std::optional<bool> compositorHasLayerShell() {
    wl_display* connection = wl_display_connect(nullptr);
    if (connection == nullptr) return std::nullopt;
    bool found = false;
    wl_registry* registry = wl_display_get_registry(connection);
    wl_registry_add_listener(registry, &kRegistryListener, &found);
    // The globals arrive as events, so `found` means nothing until this round trip has dispatched
    // them.
    const bool answered = wl_display_roundtrip(connection) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(connection);
    if (!answered) return std::nullopt;
    return found;
}

#endif

#ifdef GDK_WINDOWING_X11
bool xServerAnswers() {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || name[0] == '\0') return false;
    Display* display = XOpenDisplay(name);
    if (display == nullptr) return false;
    XCloseDisplay(display);
    return true;
}
#endif

}  // namespace

bool preferXWaylandWithoutLayerShell() {
#if defined(GDK_WINDOWING_WAYLAND) && defined(GDK_WINDOWING_X11)
    const char* chosen = std::getenv("GDK_BACKEND");
    if (chosen != nullptr && chosen[0] != '\0') return false;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland == nullptr || wayland[0] == '\0') return false;
    const std::optional<bool> layerShell = compositorHasLayerShell();
    // An absent answer counts as a reason to stay, and the X server is tried only once the layer
    // shell is known to be missing.
    if (!layerShell || *layerShell || !xServerAnswers()) return false;
    // Not the environment: the programs the widget opens links with choose for themselves.
    gdk_set_allowed_backends("x11");
    return true;
#else
    return false;
#endif
}

}  // namespace widgetkit
