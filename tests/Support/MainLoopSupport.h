#pragma once

// Running the thread-default GLib main context in tests: events decide, a generous deadline only
// bounds a test that would otherwise hang.

#include <chrono>
#include <functional>

#include <glib.h>

namespace main_loop {

// Iterates until `done()` holds or `deadline` has passed; whether `done()` holds.
inline bool iterateUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
    GMainContext* context = g_main_context_ref_thread_default();
    bool expired = false;
    GSource* timer = g_timeout_source_new(static_cast<guint>(deadline.count()));
    g_source_set_callback(
        timer,
        [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &expired, nullptr);
    g_source_attach(timer, context);
    while (!done() && !expired) {
        g_main_context_iteration(context, TRUE);
    }
    g_source_destroy(timer);
    g_source_unref(timer);
    g_main_context_unref(context);
    return done();
}

// Iterates for `duration`: to see that nothing more happens once what was awaited has.
inline void iterateFor(std::chrono::milliseconds duration) {
    iterateUntil([] { return false; }, duration);
}

}  // namespace main_loop
