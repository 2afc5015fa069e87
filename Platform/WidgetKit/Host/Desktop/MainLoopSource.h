#pragma once

// A GLib source owned as a value: attached to the thread-default main context when made, destroyed
// with the value, so that no callback outlives the object it points into.

#include <functional>

#include <glib-unix.h>
#include <glib.h>

namespace widgetkit {

class MainLoopSource {
  public:
    MainLoopSource() = default;
    // Takes over `source` (fresh, callback set) and attaches it to the thread-default context.
    explicit MainLoopSource(GSource* source);
    MainLoopSource(MainLoopSource&& other) noexcept;
    MainLoopSource& operator=(MainLoopSource&& other) noexcept;
    MainLoopSource(const MainLoopSource&) = delete;
    MainLoopSource& operator=(const MainLoopSource&) = delete;
    ~MainLoopSource();

    // Detaches the source; safe from its own callback and after the callback removed it.
    void reset();
    // Attached and not yet removed.
    [[nodiscard]] bool active() const;

  private:
    GSource* source_ = nullptr;
};

// A call into the thread-default context from any thread: wake() (async-signal-safe, never
// blocking) makes `woken` run once from that context's loop, however many wakes came since it last
// ran. Whatever is handed over travels beside it, under the sender's own lock.
class MainLoopWakeup {
  public:
    explicit MainLoopWakeup(std::function<void()> woken);
    MainLoopWakeup(const MainLoopWakeup&) = delete;
    MainLoopWakeup& operator=(const MainLoopWakeup&) = delete;
    ~MainLoopWakeup();

    void wake() const;

  private:
    static gboolean readable(int descriptor, GIOCondition condition, gpointer self);

    std::function<void()> woken_;
    int event_ = -1;  // an eventfd
    MainLoopSource source_;
};

// The sources the triggers use, each calling `function(data)` from the thread-default context.
MainLoopSource timeoutSource(guint milliseconds, GSourceFunc function, gpointer data);
MainLoopSource idleSource(GSourceFunc function, gpointer data);
MainLoopSource readableSource(int descriptor, GUnixFDSourceFunc function, gpointer data);
MainLoopSource signalSource(int signal, GSourceFunc function, gpointer data);

}  // namespace widgetkit
