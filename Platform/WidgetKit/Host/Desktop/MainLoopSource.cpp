#include "WidgetKit/Host/Desktop/MainLoopSource.h"

#include <cstdint>
#include <utility>

#include <sys/eventfd.h>
#include <unistd.h>

namespace widgetkit {

MainLoopSource::MainLoopSource(GSource* source) : source_(source) {
    // The thread-default context, so that a thread running its own loop gets its callbacks there.
    GMainContext* context = g_main_context_ref_thread_default();
    g_source_attach(source_, context);
    g_main_context_unref(context);
}

MainLoopSource::MainLoopSource(MainLoopSource&& other) noexcept
    : source_(std::exchange(other.source_, nullptr)) {}

MainLoopSource& MainLoopSource::operator=(MainLoopSource&& other) noexcept {
    if (this != &other) {
        reset();
        source_ = std::exchange(other.source_, nullptr);
    }
    return *this;
}

MainLoopSource::~MainLoopSource() {
    reset();
}

void MainLoopSource::reset() {
    GSource* source = std::exchange(source_, nullptr);
    if (source == nullptr) return;
    // Destroying twice is harmless; the context keeps its own reference while it dispatches.
    g_source_destroy(source);
    g_source_unref(source);
}

bool MainLoopSource::active() const {
    return source_ != nullptr && g_source_is_destroyed(source_) == FALSE;
}

namespace {

MainLoopSource withCallback(GSource* source, GSourceFunc function, gpointer data) {
    g_source_set_callback(source, function, data, nullptr);
    return MainLoopSource(source);
}

}  // namespace

MainLoopSource timeoutSource(guint milliseconds, GSourceFunc function, gpointer data) {
    return withCallback(g_timeout_source_new(milliseconds), function, data);
}

MainLoopSource idleSource(GSourceFunc function, gpointer data) {
    return withCallback(g_idle_source_new(), function, data);
}

MainLoopSource readableSource(int descriptor, GUnixFDSourceFunc function, gpointer data) {
    // GLib calls an fd source's callback with the descriptor and condition in front of the data; the
    // detour through a plain function type is GLib's own way to store it (G_SOURCE_FUNC).
    const auto stored = reinterpret_cast<GSourceFunc>(reinterpret_cast<void (*)()>(function));
    return withCallback(g_unix_fd_source_new(descriptor, G_IO_IN), stored, data);
}

MainLoopSource signalSource(int signal, GSourceFunc function, gpointer data) {
    return withCallback(g_unix_signal_source_new(signal), function, data);
}

MainLoopWakeup::MainLoopWakeup(std::function<void()> woken)
    : woken_(std::move(woken)), event_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    // Without an eventfd (descriptors exhausted) nothing could wake the loop: the process is in no
    // state to go on.
    if (event_ < 0) g_error("cannot make an eventfd to wake the main loop");
    source_ = readableSource(event_, &MainLoopWakeup::readable, this);
}

MainLoopWakeup::~MainLoopWakeup() {
    source_.reset();
    close(event_);
}

void MainLoopWakeup::wake() const {
    const std::uint64_t one = 1;
    // A full counter (never in practice) is already a wake.
    if (write(event_, &one, sizeof one) < 0) return;
}

gboolean MainLoopWakeup::readable(int descriptor, GIOCondition /*condition*/, gpointer self) {
    std::uint64_t count = 0;
    // Nothing to read is a wake already taken: the handler runs either way.
    if (read(descriptor, &count, sizeof count) < 0) count = 0;
    static_cast<MainLoopWakeup*>(self)->woken_();
    return G_SOURCE_CONTINUE;
}

}  // namespace widgetkit
