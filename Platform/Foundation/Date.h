#pragma once

#include <compare>
#include <cstdint>

namespace foundation {

// Seconds from 1970-01-01T00:00:00Z to the platform's reference date, 2001-01-01T00:00:00Z, from which
// its dates count by default.
inline constexpr double kReferenceDateSince1970 = 978'307'200.0;

// A point in time: whole seconds since 1970-01-01T00:00:00Z plus a nanosecond part. Kept as two
// integers rather than a double so that comparison is exact and no date drifts when it is copied
// through arithmetic. The nanosecond part is always 0 ... 999'999'999, so a date before 1970 with a
// fraction has its seconds floored (-0.25 s is seconds -1, nanoseconds 750'000'000).
class Date {
  public:
    Date() = default;  // 1970-01-01T00:00:00Z

    static Date now();

    // Out-of-range intervals saturate at the representable ends; NaN gives the epoch.
    static Date fromTimeIntervalSince1970(double seconds);
    // Normalises a nanosecond value outside 0 ... 999'999'999 into the seconds (saturating).
    static Date fromSecondsAndNanoseconds(std::int64_t seconds, std::int32_t nanoseconds);

    [[nodiscard]] double timeIntervalSince1970() const;
    [[nodiscard]] std::int64_t secondsSince1970() const { return seconds_; }
    [[nodiscard]] std::int32_t nanosecondsPart() const { return nanoseconds_; }

    // The date with its fraction of a second dropped toward the earlier whole second.
    [[nodiscard]] Date wholeSeconds() const { return fromSecondsAndNanoseconds(seconds_, 0); }

    [[nodiscard]] Date addingTimeInterval(double seconds) const;
    [[nodiscard]] double timeIntervalSince(const Date& other) const;

    // clang-tidy 14 mistakes the defaulted comparison's literal 0 for a null pointer.
    friend auto operator<=>(const Date&, const Date&) = default;  // NOLINT(modernize-use-nullptr)

  private:
    Date(std::int64_t seconds, std::int32_t nanoseconds) : seconds_(seconds), nanoseconds_(nanoseconds) {}

    std::int64_t seconds_ = 0;
    std::int32_t nanoseconds_ = 0;
};

}  // namespace foundation
