#pragma once

// A one-shot alarm at a date on the wall clock, on the thread-default GLib main context. A timer on
// the monotonic clock would skip a date passed while the machine slept or jumped over by a clock
// change; this one is armed at the absolute date and told by the kernel when the clock is set.

#include <functional>
#include <optional>

#include <glib.h>

#include "Foundation/Date.h"
#include "WidgetKit/Host/Desktop/MainLoopSource.h"

namespace widgetkit {

class WallClockAlarm {
  public:
    // `fire` runs from the main loop when the date is reached, once per date set.
    explicit WallClockAlarm(std::function<void()> fire);
    WallClockAlarm(const WallClockAlarm&) = delete;
    WallClockAlarm& operator=(const WallClockAlarm&) = delete;
    ~WallClockAlarm();

    // Replaces the date (absent: no alarm). A date already past fires on the next iteration of the
    // loop, never from inside this call.
    void set(const std::optional<foundation::Date>& date);

  private:
    static gboolean timerReady(int descriptor, GIOCondition condition, gpointer self);
    static gboolean fallbackReady(gpointer self);
    void arm();
    void armFallback();
    void fireNow();

    std::function<void()> fire_;
    std::optional<foundation::Date> date_;
    int timer_ = -1;  // a realtime timerfd; -1 when the system gave none
    MainLoopSource timerSource_;
    MainLoopSource fallback_;
};

}  // namespace widgetkit
