#include "WidgetKit/Host/Desktop/WallClockAlarm.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <utility>

#include <sys/timerfd.h>
#include <unistd.h>

namespace widgetkit {

namespace {

// Without a timerfd the date is polled at least this often (milliseconds), so that sleep or a
// clock change delays the alarm by no more than this.
constexpr double kLongestFallbackWait = 60'000;

// The absolute expiry for `date`. A zero value would disarm the timer and a negative one is refused,
// so dates at or before the epoch become its first nanosecond: long past, they fire at once.
itimerspec expiry(const foundation::Date& date) {
    itimerspec value{};
    if (date.secondsSince1970() < 0 || (date.secondsSince1970() == 0 && date.nanosecondsPart() == 0)) {
        value.it_value.tv_nsec = 1;
        return value;
    }
    value.it_value.tv_sec = static_cast<time_t>(date.secondsSince1970());
    value.it_value.tv_nsec = date.nanosecondsPart();
    return value;
}

}  // namespace

WallClockAlarm::WallClockAlarm(std::function<void()> fire)
    : fire_(std::move(fire)), timer_(timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC | TFD_NONBLOCK)) {
    if (timer_ >= 0) timerSource_ = readableSource(timer_, &WallClockAlarm::timerReady, this);
}

WallClockAlarm::~WallClockAlarm() {
    timerSource_.reset();
    fallback_.reset();
    if (timer_ >= 0) close(timer_);
}

void WallClockAlarm::set(const std::optional<foundation::Date>& date) {
    date_ = date;
    arm();
}

void WallClockAlarm::arm() {
    fallback_.reset();
    if (timer_ >= 0) {
        // Disarmed when there is no date; with a date, expiring even when it is already past (the
        // descriptor becomes readable, so the alarm fires from the loop, not from here), and
        // cancelled when the clock is set, so that the date is looked at again.
        const itimerspec value = date_ ? expiry(*date_) : itimerspec{};
        const int flags = TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET;
        if (timerfd_settime(timer_, flags, &value, nullptr) == 0) return;
    }
    if (date_) armFallback();
}

void WallClockAlarm::armFallback() {
    const double milliseconds =
        std::clamp(date_->timeIntervalSince(foundation::Date::now()) * 1000, 0.0, kLongestFallbackWait);
    fallback_ =
        timeoutSource(static_cast<guint>(std::ceil(milliseconds)), &WallClockAlarm::fallbackReady, this);
}

void WallClockAlarm::fireNow() {
    date_.reset();
    arm();
    // Last: the callback may set the next date, or end this alarm.
    fire_();
}

gboolean WallClockAlarm::timerReady(int descriptor, GIOCondition /*condition*/, gpointer self) {
    auto& alarm = *static_cast<WallClockAlarm*>(self);
    std::uint64_t expirations = 0;
    const ssize_t count = read(descriptor, &expirations, sizeof expirations);
    if (count == static_cast<ssize_t>(sizeof expirations)) {
        if (alarm.date_) alarm.fireNow();
    } else if (count < 0 && errno == ECANCELED) {
        // The clock was set: the date may now be past (fire) or still ahead (arm again).
        if (alarm.date_ && *alarm.date_ <= foundation::Date::now()) {
            alarm.fireNow();
        } else {
            alarm.arm();
        }
    }
    // Anything else is EAGAIN from a wake-up already consumed.
    return G_SOURCE_CONTINUE;
}

gboolean WallClockAlarm::fallbackReady(gpointer self) {
    auto& alarm = *static_cast<WallClockAlarm*>(self);
    alarm.fallback_.reset();
    if (alarm.date_ && *alarm.date_ <= foundation::Date::now()) {
        alarm.fireNow();
    } else if (alarm.date_) {
        alarm.armFallback();
    }
    return G_SOURCE_REMOVE;
}

}  // namespace widgetkit
