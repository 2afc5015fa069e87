#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Date.h"

namespace foundation {

// Internet date-time (RFC 3339) in UTC, always with the suffix "Z".
//
// Writing: "2024-05-01T09:30:00Z"; the fraction of a second is dropped toward the earlier second, also
// before 1970. Years outside 0000 ... 9999 cannot be written in this form; they come out in the
// expanded ISO 8601 form ("+10000-01-01T00:00:00Z", "-0001-...") which the reader refuses, and the JSON
// encoder treats such a date as an encoding failure (see iso8601Representable).
std::string iso8601String(const Date& date);
// The same with milliseconds, "2024-05-01T09:30:00.123Z", cut toward the earlier millisecond.
std::string iso8601StringWithMilliseconds(const Date& date);
// True when the year of the date is 0000 ... 9999, so that iso8601String gives the RFC 3339 form.
bool iso8601Representable(const Date& date);

// Reading, as the platform's internet date-time reader does: "YYYY-MM-DDTHH:MM:SS" followed by a zone,
// "Z" or "z" or a numeric offset "+HH:MM", "-HH:MM", "+HHMM". Refused: anything that is not a real
// calendar date-time (month 13, 30 February, hour 24, second 60), a space or lower-case "t" for "T",
// a missing zone, any text after the zone, and a fraction of a second: the platform's strategy for
// JSON dates takes none and our writer never produces one. Also refused: an instant outside the UTC
// years 0000 ... 9999 ("9999-12-31T23:59:59-00:01"), so every date read can be written again.
std::optional<Date> parseISO8601(std::string_view text);
// As parseISO8601, but also takes a fraction of a second of 1 to 9 digits after the seconds
// ("2024-05-01T09:30:00.123Z"), so the host's own output can be read back. The same years only.
std::optional<Date> parseISO8601WithFractionalSeconds(std::string_view text);

}  // namespace foundation
