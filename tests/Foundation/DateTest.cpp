#include "Foundation/Date.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace {

using foundation::Date;

TEST(Date, SplitsIntervalsIntoFlooredSecondsAndNanoseconds) {
    struct Case {
        double interval;
        std::int64_t seconds;
        std::int32_t nanoseconds;
    };
    const Case cases[] = {
        {0.0, 0, 0},
        {1.5, 1, 500'000'000},
        {-0.25, -1, 750'000'000},  // before 1970 the fraction counts forward from the earlier second
        {-1.0, -1, 0},
        {1714555800.0, 1714555800, 0},
        {0.9999999999, 1, 0},  // rounds up into the next second
    };
    for (const Case& c : cases) {
        const Date date = Date::fromTimeIntervalSince1970(c.interval);
        EXPECT_EQ(date.secondsSince1970(), c.seconds) << c.interval;
        EXPECT_EQ(date.nanosecondsPart(), c.nanoseconds) << c.interval;
    }
}

TEST(Date, NormalisesNanosecondsAndSaturatesAtTheEnds) {
    EXPECT_EQ(Date::fromSecondsAndNanoseconds(5, -1), Date::fromSecondsAndNanoseconds(4, 999'999'999));
    EXPECT_EQ(Date::fromSecondsAndNanoseconds(5, 2'000'000'001), Date::fromSecondsAndNanoseconds(7, 1));
    const Date latest =
        Date::fromSecondsAndNanoseconds(std::numeric_limits<std::int64_t>::max(), 999'999'999);
    EXPECT_EQ(Date::fromSecondsAndNanoseconds(std::numeric_limits<std::int64_t>::max(), 1'500'000'000),
              latest);
    EXPECT_EQ(Date::fromTimeIntervalSince1970(1e300), latest);
    EXPECT_EQ(latest.addingTimeInterval(10), latest);
    EXPECT_EQ(Date::fromTimeIntervalSince1970(-1e300).secondsSince1970(),
              std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(Date::fromTimeIntervalSince1970(std::numeric_limits<double>::quiet_NaN()), Date());
}

TEST(Date, ComparesExactlyAndDoesArithmetic) {
    const Date a = Date::fromSecondsAndNanoseconds(100, 1);
    const Date b = Date::fromSecondsAndNanoseconds(100, 2);
    EXPECT_LT(a, b);
    EXPECT_NE(a, b);
    EXPECT_EQ(a, Date::fromSecondsAndNanoseconds(100, 1));
    EXPECT_EQ(Date::fromSecondsAndNanoseconds(10, 500'000'000).addingTimeInterval(0.75),
              Date::fromSecondsAndNanoseconds(11, 250'000'000));
    EXPECT_EQ(Date::fromSecondsAndNanoseconds(10, 0).addingTimeInterval(-0.5),
              Date::fromSecondsAndNanoseconds(9, 500'000'000));
    EXPECT_DOUBLE_EQ(b.timeIntervalSince(a), 1e-9);
    EXPECT_DOUBLE_EQ(
        Date::fromSecondsAndNanoseconds(0, 0).timeIntervalSince(Date::fromTimeIntervalSince1970(1800)),
        -1800.0);
    EXPECT_DOUBLE_EQ(Date::fromSecondsAndNanoseconds(-1, 750'000'000).timeIntervalSince1970(), -0.25);
    EXPECT_EQ(Date::fromSecondsAndNanoseconds(-3, 250'000'000).wholeSeconds(),
              Date::fromSecondsAndNanoseconds(-3, 0));
}

TEST(Date, NowIsTheWallClock) {
    const Date now = Date::now();
    // After 2020 and before 2100: a broken clock conversion lands far outside.
    EXPECT_GT(now.secondsSince1970(), 1'577'836'800);
    EXPECT_LT(now.secondsSince1970(), 4'102'444'800);
}

}  // namespace
