/*
 * Checks that dates and their ISO 8601 text agree in both directions. Tables pair instants with
 * literal text for writing, and text with literal epoch seconds for the strict reader, so neither
 * direction is judged only by the other. One boundary runs through the tests: seconds -62167219200
 * to 253402300799, the years 0000 to 9999 in UTC. Writing goes on past it, while reading and the
 * representable check stop there. The last test ties both directions together by writing and
 * reading back one instant on each day of 400 years.
 */
#include "Foundation/ISO8601.h"

#include <gtest/gtest.h>

namespace {

using foundation::Date;

TEST(ISO8601, WritesWholeSecondsInUTC) {
    struct Case {
        Date date;
        const char* text;
        // Milliseconds are cut, not rounded: 999'999'999 ns gives .999, because rounding up would
        // have to carry into the next second.
        const char* withMilliseconds;
    };
    const Case cases[] = {
        {Date::fromSecondsAndNanoseconds(1714555800, 0), "2024-05-01T09:30:00Z", "2024-05-01T09:30:00.000Z"},
        {Date::fromSecondsAndNanoseconds(1714555800, 999'999'999), "2024-05-01T09:30:00Z",
         "2024-05-01T09:30:00.999Z"},
        {Date(), "1970-01-01T00:00:00Z", "1970-01-01T00:00:00.000Z"},
        // Before 1970 the fraction is dropped toward the earlier second, not toward zero.
        {Date::fromTimeIntervalSince1970(-0.5), "1969-12-31T23:59:59Z", "1969-12-31T23:59:59.500Z"},
        {Date::fromSecondsAndNanoseconds(951'782'400, 0), "2000-02-29T00:00:00Z", "2000-02-29T00:00:00.000Z"},
        {Date::fromSecondsAndNanoseconds(-2'208'988'800, 0), "1900-01-01T00:00:00Z",
         "1900-01-01T00:00:00.000Z"},
        {Date::fromSecondsAndNanoseconds(253'402'300'799, 0), "9999-12-31T23:59:59Z",
         "9999-12-31T23:59:59.000Z"},
        {Date::fromSecondsAndNanoseconds(-62'167'219'200, 0), "0000-01-01T00:00:00Z",
         "0000-01-01T00:00:00.000Z"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(foundation::iso8601String(c.date), c.text);
        EXPECT_EQ(foundation::iso8601StringWithMilliseconds(c.date), c.withMilliseconds);
        // The last two rows sit exactly on the ends of the range. With the next test, which goes
        // one second past each end, they fix both limits to the second.
        EXPECT_TRUE(foundation::iso8601Representable(c.date));
    }
}

TEST(ISO8601, YearsBeyondFourDigitsAreNotRepresentable) {
    const Date after = Date::fromSecondsAndNanoseconds(253'402'300'800, 0);
    const Date before = Date::fromSecondsAndNanoseconds(-62'167'219'201, 0);
    EXPECT_FALSE(foundation::iso8601Representable(after));
    EXPECT_FALSE(foundation::iso8601Representable(before));
    // Outside the range the writer adds a sign, and the strict reader takes none, so such text
    // cannot be read back. Year 0000 exists, which is why the second before it belongs to -0001.
    EXPECT_EQ(foundation::iso8601String(after), "+10000-01-01T00:00:00Z");
    EXPECT_EQ(foundation::iso8601String(before), "-0001-12-31T23:59:59Z");
    EXPECT_FALSE(foundation::parseISO8601(foundation::iso8601String(after)));
}

TEST(ISO8601, ReadsZonesAndCalendarDates) {
    struct Case {
        const char* text;
        std::int64_t seconds;
    };
    // The offset is subtracted from the local time: 04:00 at -05:30 is 09:30 UTC. The year limit
    // applies to the resulting instant, so 23:59:59 at +00:01 on the last day is 60 seconds before
    // the limit, 253402300739.
    const Case cases[] = {
        {"2024-05-01T09:30:00Z", 1714555800},
        {"2024-05-01T09:30:00z", 1714555800},
        {"2024-05-01T11:30:00+02:00", 1714555800},
        {"2024-05-01T11:30:00+0200", 1714555800},
        {"2024-05-01T04:00:00-05:30", 1714555800},
        {"2024-05-01T09:30:00-00:00", 1714555800},
        {"2024-02-29T00:00:00Z", 1709164800},
        {"2000-02-29T00:00:00Z", 951782400},
        {"1969-12-31T23:59:59Z", -1},
        {"1900-03-01T00:00:00Z", -2203891200},
        {"0000-01-01T00:00:00Z", -62167219200},
        {"9999-12-31T23:59:59Z", 253402300799},
        {"2024-01-01T00:30:00+01:00", 1704067200 - 1800},  // the offset moves it into the previous year
        {"9999-12-31T23:59:59+00:00", 253402300799},       // the last instant that can be written
        {"9999-12-31T23:59:59+00:01", 253402300739},
        {"0000-01-01T00:00:00-00:00", -62167219200},  // the first
        {"0000-01-01T00:00:00-00:01", -62167219140},
        {"0000-01-01T23:59:00+23:59", -62167219200},
    };
    for (const Case& c : cases) {
        const auto date = foundation::parseISO8601(c.text);
        // ASSERT leaves the test here on an empty result, since the next lines dereference it.
        ASSERT_TRUE(date) << c.text;
        EXPECT_EQ(date->secondsSince1970(), c.seconds) << c.text;
        EXPECT_EQ(date->nanosecondsPart(), 0) << c.text;
    }
}

TEST(ISO8601, RefusesInvalidForms) {
    const char* const cases[] = {
        "",
        "2024-13-01T09:30:00Z",       // month 13
        "2024-00-01T09:30:00Z",       // month 0
        "2023-02-29T09:30:00Z",       // not a leap year
        "1900-02-29T09:30:00Z",       // century, not a leap year
        "2024-02-30T09:30:00Z",       // 30 February
        "2024-04-31T09:30:00Z",       // 31 April
        "2024-05-00T09:30:00Z",       // day 0
        "2024-05-01T24:00:00Z",       // hour 24
        "2024-05-01T09:60:00Z",       // minute 60
        "2024-05-01T09:30:60Z",       // leap second
        "2024-05-01T09:30:00",        // no zone
        "2024-05-01 09:30:00Z",       // space for T
        "2024-05-01t09:30:00Z",       // lower-case t
        "2024-05-01T09:30:00Z ",      // text after the zone
        "2024-05-01T09:30:00Zjunk",   //
        "2024-05-01T09:30:00+02",     // offset without minutes
        "2024-05-01T09:30:00+2:00",   // one-digit offset hour
        "2024-05-01T09:30:00+24:00",  // offset hour 24
        "2024-05-01T09:30:00+02:60",  // offset minute 60
        "2024-05-01T09:30:00.123Z",   // no fraction in the strict form
        "24-05-01T09:30:00Z",         // two-digit year
        "2024-5-01T09:30:00Z",        //
        "+2024-05-01T09:30:00Z",      //
        "2024-05-01T09:30Z",          // no seconds
        "2024-05-01",                 // date only
        "２024-05-01T09:30:00Z",      // a digit outside ASCII
        // An offset that carries the instant out of the years 0000 ... 9999, where it cannot be written.
        "9999-12-31T23:59:59-00:01",
        "9999-12-31T12:00:00-12:00",
        "0000-01-01T00:00:00+00:01",
        "0000-01-01T00:00:59+00:01",
    };
    // The last row misses by one second: 00:00:59 less the one-minute offset is second -1 counted
    // from the start of year 0000.
    for (const char* text : cases) {
        EXPECT_FALSE(foundation::parseISO8601(text)) << text;
    }
}

TEST(ISO8601, FractionalFormReadsTheHostsOutput) {
    // A whole number of milliseconds, so the three-digit text loses nothing and the date read back
    // can be compared for equality.
    const Date date = Date::fromSecondsAndNanoseconds(1714555800, 123'000'000);
    EXPECT_EQ(foundation::parseISO8601WithFractionalSeconds(foundation::iso8601StringWithMilliseconds(date)),
              date);
    EXPECT_EQ(foundation::parseISO8601WithFractionalSeconds("2024-05-01T09:30:00Z"),
              Date::fromSecondsAndNanoseconds(1714555800, 0));
    // Digits beyond nanoseconds are cut.
    EXPECT_EQ(foundation::parseISO8601WithFractionalSeconds("1969-12-31T23:59:59.1234567899Z"),
              Date::fromSecondsAndNanoseconds(-1, 123'456'789));
    // The fraction may be left out, but a point needs at least one digit after it, and a comma
    // does not replace the point.
    EXPECT_FALSE(foundation::parseISO8601WithFractionalSeconds("2024-05-01T09:30:00.Z"));
    EXPECT_FALSE(foundation::parseISO8601WithFractionalSeconds("2024-05-01T09:30:00,5Z"));
    // The same four-digit years in UTC.
    EXPECT_EQ(foundation::parseISO8601WithFractionalSeconds("9999-12-31T23:59:59.999Z"),
              Date::fromSecondsAndNanoseconds(253'402'300'799, 999'000'000));
    EXPECT_FALSE(foundation::parseISO8601WithFractionalSeconds("9999-12-31T23:59:59.999-00:01"));
    EXPECT_FALSE(foundation::parseISO8601WithFractionalSeconds("0000-01-01T00:00:00.5+00:01"));
}

TEST(ISO8601, EveryDayOfFourHundredYearsRoundTrips) {
    // One Gregorian cycle covers every leap-year rule; starting before 1970 covers negative days.
    const std::int64_t first = -62'167'219'200 / 86'400 + 1900 * 365;
    // 146'097 is 400 * 365 + 97 leap days. The start works out as -719'528 + 693'500 = day
    // -26'028, which falls in 1898 because 1900 * 365 counts no leap days.
    for (std::int64_t day = first; day < first + 146'097; ++day) {
        // 45'296 seconds is 12:34:56. A time other than midnight makes days before 1970 depend on
        // rounding toward the earlier day.
        const Date date = Date::fromSecondsAndNanoseconds(day * 86'400 + 45'296, 0);
        const std::string text = foundation::iso8601String(date);
        ASSERT_EQ(foundation::parseISO8601(text), date) << text;
    }
}

}  // namespace
