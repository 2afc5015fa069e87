#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/JSONDecoder.h"
#include "Foundation/JSONEncoder.h"
#include "UI/Color.h"

namespace vexla {

// The four steps of the machine's health score, each with a fixed raw text, a title and a colour.
class HealthGrade {
  public:
    enum class Case : std::uint8_t { excellent, good, fair, poor };

    // Thresholds taken in order on the unclamped score: above 89, above 74, 50 or more, else poor.
    constexpr explicit HealthGrade(std::int64_t score)
        : value_(score > 89    ? Case::excellent
                 : score > 74  ? Case::good
                 : score >= 50 ? Case::fair
                               : Case::poor) {}
    constexpr explicit HealthGrade(Case value) : value_(value) {}

    // Exact, case-sensitive match with one of "excellent", "good", "fair", "poor".
    static std::optional<HealthGrade> fromRawValue(std::string_view rawValue);

    static const HealthGrade excellent;
    static const HealthGrade good;
    static const HealthGrade fair;
    static const HealthGrade poor;

    [[nodiscard]] constexpr Case value() const { return value_; }
    [[nodiscard]] std::string rawValue() const;
    // Localised on every read; the English wording is the key and the fallback.
    [[nodiscard]] std::string title() const;
    [[nodiscard]] ui::Color color() const;

    // One JSON string holding the raw text; any other string, or any other JSON type, fails the read.
    void encode(foundation::Encoder& encoder) const;
    static std::optional<HealthGrade> decode(const foundation::Decoder& decoder);

    friend constexpr bool operator==(const HealthGrade&, const HealthGrade&) = default;

  private:
    Case value_;
};

inline constexpr HealthGrade HealthGrade::excellent{HealthGrade::Case::excellent};
inline constexpr HealthGrade HealthGrade::good{HealthGrade::Case::good};
inline constexpr HealthGrade HealthGrade::fair{HealthGrade::Case::fair};
inline constexpr HealthGrade HealthGrade::poor{HealthGrade::Case::poor};

}  // namespace vexla

// Hashes the raw text, so grades hash as their JSON form does.
template <>
struct std::hash<vexla::HealthGrade> {
    std::size_t operator()(const vexla::HealthGrade& grade) const noexcept;
};
