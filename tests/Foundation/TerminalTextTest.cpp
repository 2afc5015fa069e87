/*
 * Checks the text that terminalSafeText returns for printing: what is kept, what becomes a space
 * or U+FFFD, and where it is cut to fit a byte limit. One table runs with ample room to test the
 * replacements alone, a second with tight limits to test the cut, and a last test combines both on
 * a long input. The results must also pass isValidUTF8.
 */
#include "Foundation/TerminalText.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "Foundation/UTF8.h"

namespace {

using foundation::terminalSafeText;

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

TEST(TerminalText, KeepsTextAndReplacesWhatATerminalWouldObey) {
    struct Case {
        std::string_view text;
        std::string expected;
    };
    const std::string r(kReplacement);
    // Tabs, line breaks and U+2028/U+2029 each become one space, so "\r\n" gives two. An encoded
    // control such as C2 9B gives a single replacement, but malformed input gives one per byte: C0
    // AF two, ED A0 80 three, the unfinished E2 82 two. Some literals are split because a hex
    // escape would otherwise swallow a following digit or letter such as "3" or "e".
    const Case cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"Gr\xC3\xBC\xC3\x9F"
         "e \xE2\x82\xAC \xF0\x9F\x98\x80",
         "Gr\xC3\xBC\xC3\x9F"
         "e \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"a\tb\nc\r\nd", "a b c  d"},
        {"line\xE2\x80\xA8next\xE2\x80\xA9", "line next "},
        {"\x1B[31mred\x1B[0m", r + "[31mred" + r + "[0m"},
        {"\x1B]0;title\x07", r + "]0;title" + r},
        {std::string_view("nul\0byte", 8), "nul" + r + "byte"},
        {"bell\x07 bs\x08 del\x7F", "bell" + r + " bs" + r + " del" + r},
        {"\xC2\x9B"
         "31m csi \xC2\x85 nel \xC2\x9F",
         r + "31m csi " + r + " nel " + r},
        {"\xC2\xA0 no-break space stays", "\xC2\xA0 no-break space stays"},
        {"evil\xE2\x80\xAEtxt.exe", "evil" + r + "txt.exe"},
        {"\xD8\x9C \xE2\x80\x8E \xE2\x80\x8F \xE2\x80\xAA \xE2\x80\xAB \xE2\x80\xAC \xE2\x80\xAD",
         r + " " + r + " " + r + " " + r + " " + r + " " + r + " " + r},
        {"\xE2\x81\xA6 \xE2\x81\xA7 \xE2\x81\xA8 \xE2\x81\xA9 \xE2\x80\x8D",
         r + " " + r + " " + r + " " + r + " \xE2\x80\x8D"},
        {"bad \xFF byte \xC0\xAF overlong \xED\xA0\x80 surrogate \xE2\x82",
         "bad " + r + " byte " + r + r + " overlong " + r + r + r + " surrogate " + r + r},
    };
    for (const Case& c : cases) {
        const std::string safe = terminalSafeText(c.text, 1000);
        EXPECT_EQ(safe, c.expected) << c.text;
        EXPECT_TRUE(foundation::isValidUTF8(safe)) << c.text;
    }
}

TEST(TerminalText, CutsOnACharacterBoundaryWithAnEllipsis) {
    struct Case {
        std::string_view text;
        std::size_t maximumBytes;
        std::string_view expected;
    };
    // The ellipsis takes 3 bytes, so a text that does not fit a limit of 6 keeps at most 3 of its
    // own. In the row ending in "x", 7 bytes are too many; those 3 would be "ab" and half of a
    // two-byte character, so only "ab" stays and the result has 5 bytes. Three escapes grow to 9
    // bytes as replacements, which is over 8, and one of them fits beside the ellipsis.
    const Case cases[] = {
        {"abcdef", 6, "abcdef"},            // fits exactly: no ellipsis
        {"abcdefg", 6, "abc\xE2\x80\xA6"},  // the ellipsis counts against the bound
        {"ab\xC3\xBC\xC3\xBC", 6, "ab\xC3\xBC\xC3\xBC"},
        {"ab\xC3\xBC\xC3\xBCx", 6, "ab\xE2\x80\xA6"},  // never half a character
        {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 7, "\xF0\x9F\x98\x80\xE2\x80\xA6"},
        {"\x1B\x1B\x1B", 8, "\xEF\xBF\xBD\xE2\x80\xA6"},  // replacements are measured as written
        {"abc", 0, ""},
        {"abc", 2, ""},  // too small for the ellipsis
        {"abcd", 3, "\xE2\x80\xA6"},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        const std::string safe = terminalSafeText(c.text, c.maximumBytes);
        EXPECT_EQ(safe, c.expected) << c.text << " within " << c.maximumBytes;
        EXPECT_LE(safe.size(), c.maximumBytes);
        EXPECT_TRUE(foundation::isValidUTF8(safe));
    }
}

TEST(TerminalText, ALongHostileTextIsBoundedAndStaysValid) {
    std::string hostile;
    // Each round adds 5 bytes, 500,000 in all: a bare escape, an encoded control, an invalid byte
    // and a plain letter.
    for (int k = 0; k < 100000; ++k) hostile += "\x1B\xC2\x9B\xFFz";
    const std::string safe = terminalSafeText(hostile, 200);
    EXPECT_LE(safe.size(), 200U);
    EXPECT_TRUE(foundation::isValidUTF8(safe));
    EXPECT_EQ(safe.find('\x1B'), std::string::npos);
}

}  // namespace
