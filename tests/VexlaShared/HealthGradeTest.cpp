#include "VexlaShared/HealthGrade.h"

#include <cstdint>
#include <limits>
#include <unordered_set>

#include <gtest/gtest.h>

#include "Foundation/JSONDecoder.h"
#include "Foundation/JSONEncoder.h"
#include "VexlaShared/WidgetSnapshot.h"

namespace {

using vexla::HealthGrade;

TEST(HealthGrade, ThresholdsOnTheUnclampedScore) {
    struct Case {
        std::int64_t score;
        HealthGrade::Case grade;
    };
    const Case cases[] = {
        {100, HealthGrade::Case::excellent},
        {90, HealthGrade::Case::excellent},
        {150, HealthGrade::Case::excellent},
        {std::numeric_limits<std::int64_t>::max(), HealthGrade::Case::excellent},
        {89, HealthGrade::Case::good},
        {75, HealthGrade::Case::good},
        {74, HealthGrade::Case::fair},
        {50, HealthGrade::Case::fair},
        {49, HealthGrade::Case::poor},
        {0, HealthGrade::Case::poor},
        {-1, HealthGrade::Case::poor},
        {std::numeric_limits<std::int64_t>::min(), HealthGrade::Case::poor},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HealthGrade(c.score).value(), c.grade) << c.score;
    }
    EXPECT_EQ(vexla::WidgetSnapshot::placeholder().grade(), HealthGrade::excellent);
}

TEST(HealthGrade, RawTextsTitlesAndColours) {
    struct Case {
        HealthGrade grade;
        const char* rawValue;
        const char* title;
        ui::Color color;
    };
    const Case cases[] = {
        {HealthGrade::excellent, "excellent", "Excellent", ui::Color::green()},
        {HealthGrade::good, "good", "Good", ui::Color::mint()},
        {HealthGrade::fair, "fair", "Needs a tune-up", ui::Color::orange()},
        {HealthGrade::poor, "poor", "Needs attention", ui::Color::red()},
    };
    std::unordered_set<HealthGrade> seen;
    for (const Case& c : cases) {
        EXPECT_EQ(c.grade.rawValue(), c.rawValue);
        EXPECT_EQ(c.grade.title(), c.title);  // no catalogue: the English key itself
        EXPECT_EQ(c.grade.color(), c.color);
        EXPECT_EQ(HealthGrade::fromRawValue(c.rawValue), c.grade);
        EXPECT_EQ(std::hash<HealthGrade>{}(c.grade), std::hash<std::string_view>{}(c.rawValue));
        seen.insert(c.grade);
    }
    EXPECT_EQ(seen.size(), 4U);
    EXPECT_NE(HealthGrade::good, HealthGrade::fair);
    for (const char* text :
         {"Excellent", "Good", "GOOD", " fair", "poor ", "", "needs attention", "excellent\n"}) {
        EXPECT_FALSE(HealthGrade::fromRawValue(text)) << text;
    }
}

TEST(HealthGrade, CodesAsOneJSONString) {
    const foundation::JSONEncoder encoder;
    const foundation::JSONDecoder decoder;
    EXPECT_EQ(encoder.encode(HealthGrade::fair), R"("fair")");
    EXPECT_EQ(decoder.decode<HealthGrade>(R"("fair")"), HealthGrade::fair);
    EXPECT_EQ(decoder.decode<HealthGrade>(R"( "poor" )"), HealthGrade::poor);
    for (const char* json : {R"("Fair")", R"("great")", R"("")", "2", "null", R"(["fair"])",
                             R"({"grade":"fair"})", R"("fair" "good")"}) {
        EXPECT_FALSE(decoder.decode<HealthGrade>(json)) << json;
    }
}

}  // namespace
