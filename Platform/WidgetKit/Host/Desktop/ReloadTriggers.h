#pragma once

// What makes a desktop host ask its widget for a new timeline, as sources on the thread's default
// GLib main context: the reload date on the wall clock, a change in the folders the widget reads, a
// `reload` request over D-Bus, and SIGHUP; SIGINT and SIGTERM stop the host.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gio/gio.h>

#include "Foundation/Date.h"
#include "WidgetKit/Host/Desktop/PassReason.h"

namespace widgetkit {

struct ReloadHandlers {
    // Why ("the reload date", "a change in '/home/u/Library/Application Support/Vexla'", "a reload
    // request", "SIGHUP"). Called from the main loop, never re-entered.
    std::function<void(const PassReason& reason)> reload;
    std::function<void()> stop;
};

class ReloadTriggers {
  public:
    // `watched`: folders whose content the widget reads (each watched with its parents up to `home`,
    // so a folder made later is picked up); changes within 300 ms fold into one reload.
    // `application`: where the D-Bus "reload" action is added (null: no D-Bus request).
    ReloadTriggers(std::vector<std::filesystem::path> watched, std::filesystem::path home,
                   GApplication* application, ReloadHandlers handlers);
    ReloadTriggers(const ReloadTriggers&) = delete;
    ReloadTriggers& operator=(const ReloadTriggers&) = delete;
    ~ReloadTriggers();

    // A reload at `date` on the wall clock (absent: none). A date already past reloads at once; one
    // passed while the machine slept, or skipped by a clock change, reloads on waking.
    void reloadAt(const std::optional<foundation::Date>& date);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace widgetkit
