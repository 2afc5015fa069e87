// Arbitrary text as an internet date-time: parsing never crashes, and a parsed date writes back to a
// text that parses to the same date.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Foundation/ISO8601.h"

namespace {

void checkRoundTrip(const foundation::Date& date, bool wholeSeconds) {
    if (!foundation::iso8601Representable(date)) return;
    const auto written = foundation::iso8601String(date);
    const auto back = foundation::parseISO8601(written);
    if (!back) __builtin_trap();
    if (back->secondsSince1970() != date.secondsSince1970() || back->nanosecondsPart() != 0) __builtin_trap();
    if (wholeSeconds && !(*back == date)) __builtin_trap();
    const auto precise =
        foundation::parseISO8601WithFractionalSeconds(foundation::iso8601StringWithMilliseconds(date));
    if (!precise || precise->secondsSince1970() != date.secondsSince1970()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto date = foundation::parseISO8601(text)) checkRoundTrip(*date, true);
    if (const auto date = foundation::parseISO8601WithFractionalSeconds(text)) checkRoundTrip(*date, false);
    return 0;
}
