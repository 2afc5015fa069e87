#include "Foundation/UTF8.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(UTF8, WellFormedSequencesOnly) {
    struct Case {
        std::string_view bytes;
        std::size_t length;  // of the sequence at the start; 0 for none
        char32_t codePoint;
    };
    const Case cases[] = {
        {"A", 1, U'A'},
        {std::string_view("\0", 1), 1, 0},
        {"\x7F", 1, 0x7F},
        {"\xC2\x80", 2, 0x80},
        {"\xDF\xBF", 2, 0x7FF},
        {"\xE0\xA0\x80", 3, 0x800},
        {"\xED\x9F\xBF", 3, 0xD7FF},
        {"\xEE\x80\x80", 3, 0xE000},
        {"\xEF\xBF\xBF", 3, 0xFFFF},
        {"\xF0\x90\x80\x80", 4, 0x10000},
        {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
        {"\xC0\xAF", 0, 0},          // overlong '/'
        {"\xC1\xBF", 0, 0},          // overlong
        {"\xE0\x9F\xBF", 0, 0},      // overlong three-byte form
        {"\xF0\x8F\xBF\xBF", 0, 0},  // overlong four-byte form
        {"\xED\xA0\x80", 0, 0},      // a surrogate
        {"\xED\xBF\xBF", 0, 0},
        {"\xF4\x90\x80\x80", 0, 0},  // above U+10FFFF
        {"\xF5\x80\x80\x80", 0, 0},
        {"\xFF", 0, 0},
        {"\x80", 0, 0},  // a continuation byte alone
        {"\xC3", 0, 0},  // cut short
        {"\xE2\x9C", 0, 0},
        {"\xC3\x28", 0, 0},  // no continuation byte
        {"\xE2\x28\x93", 0, 0},
    };
    for (const Case& c : cases) {
        const std::string shown = ::testing::PrintToString(std::string(c.bytes));
        EXPECT_EQ(foundation::utf8SequenceLength(c.bytes, 0), c.length) << shown;
        EXPECT_EQ(foundation::isValidUTF8(c.bytes), c.length == c.bytes.size()) << shown;
        const std::optional<foundation::UTF8Character> character = foundation::decodeUTF8(c.bytes, 0);
        ASSERT_EQ(character.has_value(), c.length > 0) << shown;
        if (character) {
            EXPECT_EQ(character->codePoint, c.codePoint) << shown;
            EXPECT_EQ(character->length, c.length) << shown;
            std::string encoded;
            foundation::appendUTF8(encoded, c.codePoint);
            EXPECT_EQ(encoded, c.bytes.substr(0, c.length)) << shown;  // the shortest form again
        }
    }
    EXPECT_TRUE(foundation::isValidUTF8(""));
    EXPECT_TRUE(foundation::isValidUTF8("Ümlaut ✓ 😀"));
    EXPECT_FALSE(foundation::isValidUTF8("good \xFF then good"));
    EXPECT_EQ(foundation::utf8SequenceLength("a✓", 1), 3U);  // at an offset
}

TEST(UTF8, NoScalarValueIsWrittenAsTheReplacementCharacter) {
    for (const char32_t codePoint :
         {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}, char32_t{0xFFFFFFFF}}) {
        std::string encoded = "x";
        foundation::appendUTF8(encoded, codePoint);
        EXPECT_EQ(encoded, "x\xEF\xBF\xBD") << static_cast<unsigned long>(codePoint);
    }
}

}  // namespace
