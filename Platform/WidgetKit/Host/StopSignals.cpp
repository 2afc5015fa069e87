#include "WidgetKit/Host/StopSignals.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include <pthread.h>

namespace widgetkit {

namespace {

// The wall clock is read again at least this often while waiting, so a clock change or a machine
// waking from sleep is noticed within a minute.
constexpr double kLongestSleep = 60;

}  // namespace

StopSignals::StopSignals() {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGINT);
    sigaddset(&signals_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals_, &previous_);
}

StopSignals::~StopSignals() {
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

bool StopSignals::waitUntil(const std::optional<foundation::Date>& deadline) const {
    for (;;) {
        double seconds = kLongestSleep;
        if (deadline) {
            seconds = std::min(seconds, deadline->timeIntervalSince(foundation::Date::now()));
            if (!(seconds > 0)) {
                return stopRequested();
            }
        }
        const double whole = std::floor(seconds);
        const timespec timeout{static_cast<time_t>(whole), static_cast<long>((seconds - whole) * 1e9)};
        const int signal = sigtimedwait(&signals_, nullptr, &timeout);
        if (signal == SIGINT || signal == SIGTERM) {
            return true;
        }
        // EAGAIN is the timeout and EINTR another signal: look at the clock again.
    }
}

bool StopSignals::stopRequested() const {
    const timespec now{0, 0};
    const int signal = sigtimedwait(&signals_, nullptr, &now);
    return signal == SIGINT || signal == SIGTERM;
}

}  // namespace widgetkit
