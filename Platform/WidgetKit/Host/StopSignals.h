#pragma once

#include <optional>

#include <signal.h>

#include "Foundation/Date.h"

namespace widgetkit {

// SIGINT and SIGTERM, blocked while the host loop runs so that they stay pending until the loop waits
// for them: a signal never interrupts a render half-way, and no handler runs at all.
class StopSignals {
  public:
    StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
    ~StopSignals();

    // Sleeps until `deadline` (absent: until a signal); true when a stop signal came first.
    [[nodiscard]] bool waitUntil(const std::optional<foundation::Date>& deadline) const;
    [[nodiscard]] bool stopRequested() const;

  private:
    sigset_t signals_{};
    sigset_t previous_{};
};

}  // namespace widgetkit
