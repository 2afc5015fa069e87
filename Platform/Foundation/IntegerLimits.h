#pragma once

#include <cstdint>
#include <optional>

namespace foundation {

// 2^63: the magnitude of the smallest int64 and one more than the largest, so where a value stops
// fitting in 64 signed bits. Exact as a double too.
inline constexpr std::uint64_t kMagnitudeOfInt64Min = std::uint64_t{1} << 63U;

// The int64 with this sign and magnitude; absent when there is none (above 2^63 - 1, below -2^63).
constexpr std::optional<std::int64_t> signedInt64(bool negative, std::uint64_t magnitude) {
    if (!negative && magnitude < kMagnitudeOfInt64Min) return static_cast<std::int64_t>(magnitude);
    // -magnitude in unsigned arithmetic, so -2^63 does not overflow.
    if (negative && magnitude <= kMagnitudeOfInt64Min) {
        return static_cast<std::int64_t>(std::uint64_t{0} - magnitude);
    }
    return std::nullopt;
}

}  // namespace foundation
