/* A pointer for tests on a wlroots compositor, through its virtual pointer protocol. Reads commands
 * from its arguments, in order, and exits 0 once the compositor has taken them all:
 *   move X Y W H   the pointer to (X, Y) of a W x H layout (the whole desktop, in its pixels)
 *   down / up      button 1 pressed / released
 *   click3         button 3 pressed and released
 *   wait MS        a pause, for the clients to answer
 * Exit 1 when the compositor has no virtual pointer, 2 for a bad command. */
#define _POSIX_C_SOURCE 200809L
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <wayland-client.h>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

enum { kLeftButton = 0x110, kRightButton = 0x111 };

struct globals {
    struct zwlr_virtual_pointer_manager_v1* manager;
};

static void global_added(void* data, struct wl_registry* registry, uint32_t id, const char* interface,
                         uint32_t version) {
    (void)version;
    struct globals* found = data;
    if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0 && found->manager == NULL) {
        found->manager = wl_registry_bind(registry, id, &zwlr_virtual_pointer_manager_v1_interface, 1);
    }
}

static void global_removed(void* data, struct wl_registry* registry, uint32_t id) {
    (void)data;
    (void)registry;
    (void)id;
}

static const struct wl_registry_listener registry_listener = {global_added, global_removed};

static uint32_t now_ms(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (uint32_t)(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

static void pause_ms(long ms) {
    struct timespec pause = {ms / 1000, (ms % 1000) * 1000000};
    nanosleep(&pause, NULL);
}

static void button(struct wl_display* display, struct zwlr_virtual_pointer_v1* pointer, uint32_t which,
                   uint32_t state) {
    zwlr_virtual_pointer_v1_button(pointer, now_ms(), which, state);
    zwlr_virtual_pointer_v1_frame(pointer);
    wl_display_roundtrip(display);
}

int main(int argc, char** argv) {
    struct wl_display* display = wl_display_connect(NULL);
    if (display == NULL) {
        fprintf(stderr, "virtual-pointer: no Wayland display\n");
        return 1;
    }
    struct globals found = {NULL};
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, &found);
    wl_display_roundtrip(display);
    if (found.manager == NULL) {
        fprintf(stderr, "virtual-pointer: the compositor has no zwlr_virtual_pointer_manager_v1\n");
        return 1;
    }
    struct zwlr_virtual_pointer_v1* pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(found.manager, NULL);
    wl_display_roundtrip(display);
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "move") == 0 && i + 4 < argc) {
            const uint32_t x = (uint32_t)strtoul(argv[i + 1], NULL, 10);
            const uint32_t y = (uint32_t)strtoul(argv[i + 2], NULL, 10);
            const uint32_t width = (uint32_t)strtoul(argv[i + 3], NULL, 10);
            const uint32_t height = (uint32_t)strtoul(argv[i + 4], NULL, 10);
            zwlr_virtual_pointer_v1_motion_absolute(pointer, now_ms(), x, y, width, height);
            zwlr_virtual_pointer_v1_frame(pointer);
            wl_display_roundtrip(display);
            i += 4;
        } else if (strcmp(argv[i], "down") == 0) {
            button(display, pointer, kLeftButton, WL_POINTER_BUTTON_STATE_PRESSED);
        } else if (strcmp(argv[i], "up") == 0) {
            button(display, pointer, kLeftButton, WL_POINTER_BUTTON_STATE_RELEASED);
        } else if (strcmp(argv[i], "click3") == 0) {
            button(display, pointer, kRightButton, WL_POINTER_BUTTON_STATE_PRESSED);
            button(display, pointer, kRightButton, WL_POINTER_BUTTON_STATE_RELEASED);
        } else if (strcmp(argv[i], "wait") == 0 && i + 1 < argc) {
            pause_ms(strtol(argv[i + 1], NULL, 10));
            ++i;
        } else {
            fprintf(stderr, "virtual-pointer: bad command '%s'\n", argv[i]);
            return 2;
        }
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    zwlr_virtual_pointer_manager_v1_destroy(found.manager);
    wl_registry_destroy(registry);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
