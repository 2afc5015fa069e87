#include "VexlaShared/HealthGrade.h"

#include <array>

#include "Foundation/LocalizedString.h"
#include "Foundation/Unreachable.h"

namespace vexla {
namespace {

struct GradeText {
    std::string_view rawValue;
    std::string_view title;  // the English wording is the localisation key
};

// In case order.
constexpr std::array<GradeText, 4> kTexts = {{
    // TRANSLATORS: the Mac's health grade, shown large under the health ring (a score of 90 or more).
    {"excellent", foundation::localizable("Excellent")},
    // TRANSLATORS: the Mac's health grade (a score of 75 to 89).
    {"good", foundation::localizable("Good")},
    // TRANSLATORS: the Mac's health grade (a score of 50 to 74): one short line, as short as it can be.
    {"fair", foundation::localizable("Needs a tune-up")},
    // TRANSLATORS: the Mac's health grade (a score below 50): one short line, as short as it can be.
    {"poor", foundation::localizable("Needs attention")},
}};

const GradeText& textOf(HealthGrade::Case value) {
    return kTexts[static_cast<std::size_t>(value)];
}

}  // namespace

std::optional<HealthGrade> HealthGrade::fromRawValue(std::string_view rawValue) {
    for (std::size_t i = 0; i < kTexts.size(); ++i) {
        if (kTexts[i].rawValue == rawValue) return HealthGrade(static_cast<Case>(i));
    }
    return std::nullopt;
}

std::string HealthGrade::rawValue() const {
    return std::string(textOf(value_).rawValue);
}

std::string HealthGrade::title() const {
    return foundation::localizedString(textOf(value_).title);
}

ui::Color HealthGrade::color() const {
    switch (value_) {
        case Case::excellent:
            return ui::Color::green();
        case Case::good:
            return ui::Color::mint();
        case Case::fair:
            return ui::Color::orange();
        case Case::poor:
            return ui::Color::red();
    }
    foundation::unreachable("unknown health grade");
}

void HealthGrade::encode(foundation::Encoder& encoder) const {
    encoder.singleValueContainer().encode(textOf(value_).rawValue);
}

std::optional<HealthGrade> HealthGrade::decode(const foundation::Decoder& decoder) {
    const std::optional<std::string> text = decoder.singleValueContainer().decode<std::string>();
    if (!text) return std::nullopt;
    std::optional<HealthGrade> grade = fromRawValue(*text);
    if (!grade) decoder.fail(foundation::DecodingError::dataCorrupted);
    return grade;
}

}  // namespace vexla

std::size_t std::hash<vexla::HealthGrade>::operator()(const vexla::HealthGrade& grade) const noexcept {
    return std::hash<std::string_view>{}(vexla::textOf(grade.value()).rawValue);
}
