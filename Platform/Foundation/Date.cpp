#include "Foundation/Date.h"

#include <chrono>
#include <cmath>
#include <limits>

#include "Foundation/IntegerLimits.h"

namespace foundation {
namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
constexpr std::int64_t kMaxSeconds = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMinSeconds = std::numeric_limits<std::int64_t>::min();
// 2^63 as a double: the first value above every int64.
constexpr auto kTwoTo63 = static_cast<double>(kMagnitudeOfInt64Min);

struct Split {
    std::int64_t seconds;
    std::int64_t nanoseconds;  // 0 ... 999'999'999
    bool saturatedHigh = false;
    bool saturatedLow = false;
};

// Splits an interval into floored seconds and a rounded nanosecond part; saturates outside int64.
Split splitInterval(double seconds) {
    if (std::isnan(seconds)) return {0, 0};
    if (seconds >= kTwoTo63) return {kMaxSeconds, kNanosecondsPerSecond - 1, true, false};
    if (seconds < -kTwoTo63) return {kMinSeconds, 0, false, true};
    const double whole = std::floor(seconds);
    // x - floor(x) is exact in binary floating point, so the fraction carries no extra error.
    const double fraction = seconds - whole;
    auto nanoseconds = static_cast<std::int64_t>(std::llround(fraction * 1e9));
    auto wholeSeconds = static_cast<std::int64_t>(whole);
    if (nanoseconds >= kNanosecondsPerSecond) {
        nanoseconds -= kNanosecondsPerSecond;
        if (wholeSeconds == kMaxSeconds) return {kMaxSeconds, kNanosecondsPerSecond - 1, true, false};
        ++wholeSeconds;
    }
    return {wholeSeconds, nanoseconds};
}

}  // namespace

Date Date::now() {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const std::int64_t nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count();
    std::int64_t seconds = nanoseconds / kNanosecondsPerSecond;
    std::int64_t rest = nanoseconds % kNanosecondsPerSecond;
    if (rest < 0) {
        rest += kNanosecondsPerSecond;
        --seconds;
    }
    return Date(seconds, static_cast<std::int32_t>(rest));
}

Date Date::fromTimeIntervalSince1970(double seconds) {
    const Split split = splitInterval(seconds);
    return Date(split.seconds, static_cast<std::int32_t>(split.nanoseconds));
}

Date Date::fromSecondsAndNanoseconds(std::int64_t seconds, std::int32_t nanoseconds) {
    std::int64_t carry = nanoseconds / kNanosecondsPerSecond;
    std::int64_t rest = nanoseconds % kNanosecondsPerSecond;
    if (rest < 0) {
        rest += kNanosecondsPerSecond;
        --carry;
    }
    std::int64_t total = 0;
    if (__builtin_add_overflow(seconds, carry, &total)) {
        return carry > 0 ? Date(kMaxSeconds, static_cast<std::int32_t>(kNanosecondsPerSecond - 1))
                         : Date(kMinSeconds, 0);
    }
    return Date(total, static_cast<std::int32_t>(rest));
}

double Date::timeIntervalSince1970() const {
    return static_cast<double>(seconds_) + static_cast<double>(nanoseconds_) / 1e9;
}

Date Date::addingTimeInterval(double seconds) const {
    const Split delta = splitInterval(seconds);
    if (delta.saturatedHigh) return Date(kMaxSeconds, static_cast<std::int32_t>(kNanosecondsPerSecond - 1));
    if (delta.saturatedLow) return Date(kMinSeconds, 0);
    std::int64_t nanoseconds = nanoseconds_ + delta.nanoseconds;
    std::int64_t carry = 0;
    if (nanoseconds >= kNanosecondsPerSecond) {
        nanoseconds -= kNanosecondsPerSecond;
        carry = 1;
    }
    std::int64_t total = 0;
    if (__builtin_add_overflow(seconds_, delta.seconds, &total) ||
        __builtin_add_overflow(total, carry, &total)) {
        return delta.seconds >= 0 ? Date(kMaxSeconds, static_cast<std::int32_t>(kNanosecondsPerSecond - 1))
                                  : Date(kMinSeconds, 0);
    }
    return Date(total, static_cast<std::int32_t>(nanoseconds));
}

double Date::timeIntervalSince(const Date& other) const {
    const double fraction = static_cast<double>(nanoseconds_ - other.nanoseconds_) / 1e9;
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(seconds_, other.seconds_, &difference)) {
        return static_cast<double>(seconds_) - static_cast<double>(other.seconds_) + fraction;
    }
    return static_cast<double>(difference) + fraction;
}

}  // namespace foundation
