/*
 * Converts between instants and ISO 8601 text with plain integer arithmetic, in both directions
 * through a count of days since 1970-01-01. Writing splits the second count into a day and a
 * second of the day, turns the day into a calendar date and prints the year apart from the rest.
 * Reading runs one cursor over the text, then checks the ranges, and only then computes the second
 * count and takes off the zone offset. The public functions are thin wrappers that pick
 * milliseconds or fractions by a flag; no state is shared between calls.
 */
#include "Foundation/ISO8601.h"

#include <array>
#include <cstdint>
#include <cstdio>

namespace foundation {
namespace {

constexpr std::int64_t kSecondsPerDay = 86'400;
// 0000-01-01T00:00:00Z and 9999-12-31T23:59:59Z: the instants whose UTC year has four digits.
constexpr std::int64_t kFirstWritableSecond = -62'167'219'200;
constexpr std::int64_t kLastWritableSecond = 253'402'300'799;

// Years are counted with a year 0, so the year before 0000 is -1.
struct CivilDate {
    std::int64_t year;
    unsigned month;  // 1 ... 12
    unsigned day;    // 1 ... 31
};

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil): eras of 400
// years keep the arithmetic exact without consulting the process's time zone or the C library.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    // The year is taken to start in March, which puts the leap day at its very end, where it
    // shifts no other month.
    year -= month <= 2 ? 1 : 0;
    // Division truncates toward zero, so negative years are moved down first to get the floor.
    // January 0000 needs this: it counts as year -1, giving era -1 and year 399 of that era.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    // (153 * m + 2) / 5 is the number of days before month m counted from March: 0, 31, 61, 92 and
    // so on. For 1 May, m is 2 and the result is 61.
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 719,468 days lie between 0000-03-01, where era 0 starts, and 1970-01-01. 2024-05-01 is day
    // 8,827 of era 5: 730,485 + 8,827 - 719,468 = 19,844.
    return era * 146'097 + static_cast<std::int64_t>(dayOfEra) - 719'468;
}

// The inverse of daysFromCivil: 19,844 gives back era 5, day 8,827, year 24 of the era, day 61 of
// the March-based year, and so 2024-05-01.
CivilDate civilFromDays(std::int64_t days) {
    days += 719'468;
    const std::int64_t era = (days >= 0 ? days : days - 146'096) / 146'097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146'097);
    // Leap days are taken out before dividing by 365. The last term matters only on the era's
    // final day, 146,096: without it the quotient would be 400 instead of 399.
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const unsigned month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    return {static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

bool isLeapYear(std::int64_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// The month must be 1 ... 12, since it indexes the table unchecked.
unsigned daysInMonth(std::int64_t year, unsigned month) {
    constexpr std::array<unsigned, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// The fraction of a second is not kept here; format takes it from the Date itself.
struct Broken {
    CivilDate civil;
    unsigned hour, minute, second;
};

Broken breakDown(const Date& date) {
    // Floor division, so a date before 1970 with a fraction belongs to the earlier second and day.
    const std::int64_t seconds = date.secondsSince1970();
    std::int64_t days = seconds / kSecondsPerDay;
    std::int64_t secondOfDay = seconds % kSecondsPerDay;
    // Second -1 divides to day 0, remainder -1; the correction makes it day -1, second 86,399:
    // 1969-12-31T23:59:59.
    if (secondOfDay < 0) {
        secondOfDay += kSecondsPerDay;
        --days;
    }
    const auto sod = static_cast<unsigned>(secondOfDay);
    return {civilFromDays(days), sod / 3600, sod / 60 % 60, sod % 60};
}

std::string format(const Date& date, bool withMilliseconds) {
    const Broken parts = breakDown(date);
    std::array<char, 64> buffer{};
    const std::int64_t year = parts.civil.year;
    int length = 0;
    // Years beyond four digits take the expanded ISO 8601 form: a sign and at least four digits.
    if (year >= 0 && year <= 9999) {
        length = std::snprintf(buffer.data(), buffer.size(), "%04lld", static_cast<long long>(year));
    } else {
        length = std::snprintf(buffer.data(), buffer.size(), "%c%04lld", year < 0 ? '-' : '+',
                               static_cast<long long>(year < 0 ? -year : year));
    }
    // The year is copied out here because the same buffer is filled again below.
    std::string text(buffer.data(), static_cast<std::size_t>(length));
    if (withMilliseconds) {
        // Integer division drops the rest: 999,999,999 ns prints as .999, where rounding would
        // give 1000 and need a carry into the seconds.
        length = std::snprintf(buffer.data(), buffer.size(), "-%02u-%02uT%02u:%02u:%02u.%03dZ",
                               parts.civil.month, parts.civil.day, parts.hour, parts.minute, parts.second,
                               date.nanosecondsPart() / 1'000'000);
    } else {
        length = std::snprintf(buffer.data(), buffer.size(), "-%02u-%02uT%02u:%02u:%02uZ", parts.civil.month,
                               parts.civil.day, parts.hour, parts.minute, parts.second);
    }
    text.append(buffer.data(), static_cast<std::size_t>(length));
    return text;
}

// Reads exactly count ASCII digits at position, advancing it.
std::optional<unsigned> digits(std::string_view text, std::size_t& position, std::size_t count) {
    // The position must not be past the end, or this unsigned subtraction would wrap. On failure
    // the position stays where it was.
    if (text.size() - position < count) return std::nullopt;
    unsigned value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[position + i];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    position += count;
    return value;
}

bool expect(std::string_view text, std::size_t& position, char c) {
    if (position >= text.size() || text[position] != c) return false;
    ++position;
    return true;
}

std::optional<Date> parse(std::string_view text, bool allowFraction) {
    std::size_t at = 0;
    // Exactly four digits and no sign, so the expanded years that format can write are refused
    // here.
    const auto year = digits(text, at, 4);
    if (!year || !expect(text, at, '-')) return std::nullopt;
    const auto month = digits(text, at, 2);
    if (!month || !expect(text, at, '-')) return std::nullopt;
    const auto day = digits(text, at, 2);
    if (!day || !expect(text, at, 'T')) return std::nullopt;
    const auto hour = digits(text, at, 2);
    if (!hour || !expect(text, at, ':')) return std::nullopt;
    const auto minute = digits(text, at, 2);
    if (!minute || !expect(text, at, ':')) return std::nullopt;
    const auto second = digits(text, at, 2);
    if (!second) return std::nullopt;

    std::int32_t nanoseconds = 0;
    // When fractions are not allowed, the '.' is left in place and refused below as an unknown
    // zone.
    if (allowFraction && at < text.size() && text[at] == '.') {
        ++at;
        const std::size_t first = at;
        // The scale is the worth of the next digit in nanoseconds: ".123" adds 100,000,000 +
        // 20,000,000 + 3,000,000. After the ninth digit it is 0, so longer fractions cannot
        // overflow the sum.
        std::int32_t scale = 100'000'000;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            // Digits beyond nanoseconds are cut, toward the earlier instant.
            nanoseconds += static_cast<std::int32_t>(text[at] - '0') * scale;
            scale /= 10;
            ++at;
        }
        // A '.' needs at least one digit after it.
        if (at == first) return std::nullopt;
    }

    std::int64_t offsetSeconds = 0;
    if (at >= text.size()) return std::nullopt;  // a zone is required
    const char zone = text[at++];
    if (zone == '+' || zone == '-') {
        const auto offsetHours = digits(text, at, 2);
        if (!offsetHours) return std::nullopt;
        // The colon is optional but the minutes are not: "+0930" is read, "+09" is refused.
        if (at < text.size() && text[at] == ':') ++at;
        const auto offsetMinutes = digits(text, at, 2);
        if (!offsetMinutes || *offsetHours > 23 || *offsetMinutes > 59) return std::nullopt;
        offsetSeconds =
            (zone == '+' ? 1 : -1) * static_cast<std::int64_t>(*offsetHours * 3600 + *offsetMinutes * 60);
    } else if (zone != 'Z' && zone != 'z') {
        return std::nullopt;
    }
    if (at != text.size()) return std::nullopt;

    // The month is tested first: the || chain stops there, so daysInMonth never sees a month
    // outside its table.
    if (*month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(*year, *month)) return std::nullopt;
    // Second 60 is refused: a leap second has no instant of its own in this count of seconds.
    if (*hour > 23 || *minute > 59 || *second > 59) return std::nullopt;

    // The offset is subtracted because local time runs ahead of UTC by it: 09:30:00+02:00 is
    // 07:30:00Z.
    const std::int64_t seconds = daysFromCivil(*year, *month, *day) * kSecondsPerDay +
                                 static_cast<std::int64_t>(*hour * 3600 + *minute * 60 + *second) -
                                 offsetSeconds;
    // The written form is UTC: an offset that carries the instant out of the four-digit years would
    // read a date that cannot be written back.
    if (seconds < kFirstWritableSecond || seconds > kLastWritableSecond) return std::nullopt;
    return Date::fromSecondsAndNanoseconds(seconds, nanoseconds);
}

}  // namespace

std::string iso8601String(const Date& date) {
    return format(date, false);
}

std::string iso8601StringWithMilliseconds(const Date& date) {
    return format(date, true);
}

// Uses the same UTC breakdown and year range as format, so the answer matches the form that format
// picks.
bool iso8601Representable(const Date& date) {
    const std::int64_t year = breakDown(date).civil.year;
    return year >= 0 && year <= 9999;
}

std::optional<Date> parseISO8601(std::string_view text) {
    return parse(text, false);
}

std::optional<Date> parseISO8601WithFractionalSeconds(std::string_view text) {
    return parse(text, true);
}

}  // namespace foundation
