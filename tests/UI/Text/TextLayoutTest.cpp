// Text layout over the fixed-width measurer: wrapping, line limits, shrinking and truncation.

#include <gtest/gtest.h>

#include "Support/LayoutTestSupport.h"
#include "UI/Text/TextLayout.h"

namespace ui {
namespace {

using namespace ui::testing;

const ResolvedFont kTwenty{"Inter", 400, 20, false};

TextLayout lay(std::string_view text, ProposedSize proposal, TextLayoutOptions options = {}) {
    const FixedWidthTextMeasurer measurer;
    return layoutText(text, kTwenty, proposal, options, measurer);
}

// Reduces a layout to its line strings, so that one vector comparison checks both the number of
// lines and where they break.
std::vector<std::string> lineTexts(const TextLayout& layout) {
    std::vector<std::string> texts;
    for (const TextLine& line : layout.lines) texts.push_back(line.text);
    return texts;
}

// A word that does not fit after another starts a new line, and is split only if it is wider than
// a whole line: "ab abcdefgh" at 50 has room for five glyphs a line and gives "ab", "abcde",
// "fgh". Spaces at the end are not measured, so "trailing   " is 80 wide, not 110.
TEST(TextLayoutTest, WrapsAtWordsThenWithinWords) {
    struct Case {
        const char* text;
        double width;
        std::vector<std::string> lines;
        double measuredWidth;
    };
    const Case cases[] = {
        {"aaaa bbbb", 100, {"aaaa bbbb"}, 90},
        {"aaaa bbbb", 50, {"aaaa", "bbbb"}, 40},
        {"abcdefghij", 50, {"abcde", "fghij"}, 50},
        {"ab abcdefgh", 50, {"ab", "abcde", "fgh"}, 50},
        {"one\ntwo three", 200, {"one", "two three"}, 90},
        {"trailing   ", 200, {"trailing"}, 80},
    };
    for (const Case& c : cases) {
        const TextLayout layout = lay(c.text, {c.width, std::nullopt});
        EXPECT_EQ(lineTexts(layout), c.lines) << c.text;
        EXPECT_NEAR(layout.size.width, c.measuredWidth, 1e-9) << c.text;
        EXPECT_NEAR(layout.size.height, 20.0 * static_cast<double>(c.lines.size()), 1e-9) << c.text;
        EXPECT_FALSE(layout.truncated) << c.text;
    }
}

TEST(TextLayoutTest, IdealSizeIsTheUnwrappedLine) {
    // An absent proposal and an infinite one must both leave the 19 glyphs on one line, 190 wide.
    for (const ProposedSize proposal : {ProposedSize{}, ProposedSize{infinity, infinity}}) {
        const TextLayout layout = lay("Open Vexla to check", proposal);
        EXPECT_EQ(lineTexts(layout), std::vector<std::string>{"Open Vexla to check"});
        EXPECT_NEAR(layout.size.width, 190, 1e-9);
        EXPECT_NEAR(layout.size.height, 20, 1e-9);
    }
}

// The size follows from the width: 80 of the 100 needed gives 16 pt. At the smallest size the
// ellipsis takes the room of one glyph: 40 wide at 10 pt holds eight glyphs of 5, so seven letters
// and "…" are shown. Width 0 still shows the ellipsis alone.
TEST(TextLayoutTest, ShrinksToTheLargestFittingScaleDownToTheFactorThenTruncates) {
    struct Case {
        double width;
        double minimumScale;
        double fontSize;  // the largest that fits, within 0.5 %
        std::string shown;
        bool truncated;
    };
    // Ten glyphs: 100 wide at 20 pt.
    const Case cases[] = {
        {120, 0.5, 20, "ABCDEFGHIJ", false},
        {100, 0.5, 20, "ABCDEFGHIJ", false},
        {80, 0.5, 16, "ABCDEFGHIJ", false},
        {50, 0.5, 10, "ABCDEFGHIJ", false},
        {40, 0.5, 10, "ABCDEFG…", true},
        {40, 1.0, 20, "ABC…", true},
        {70, 0.7, 14, "ABCDEFGHIJ", false},
        {60, 0.7, 14, "ABCDEFG…", true},
        {0, 0.5, 10, "…", true},
    };
    for (const Case& c : cases) {
        const TextLayout layout =
            lay("ABCDEFGHIJ", {c.width, std::nullopt},
                TextLayoutOptions{.lineLimit = 1, .minimumScaleFactor = c.minimumScale});
        // The upper bound has only rounding slack, since a larger font would overflow or ignore
        // the factor; the lower bound lets the size fall up to 0.5 % short.
        EXPECT_LE(layout.font.size, c.fontSize + 1e-9) << c.width << " " << c.minimumScale;
        EXPECT_GE(layout.font.size, c.fontSize * 0.995 - 1e-9) << c.width << " " << c.minimumScale;
        EXPECT_EQ(layout.shownText(), c.shown) << c.width << " " << c.minimumScale;
        EXPECT_EQ(layout.truncated, c.truncated) << c.width << " " << c.minimumScale;
        EXPECT_EQ(layout.lines.size(), 1u);
    }
}

TEST(TextLayoutTest, TextWithoutALineLimitShrinksBeforeBreakingInsideAWord) {
    struct Case {
        const char* text;
        double width;
        std::optional<double> height;
        double minimumScale;
        double fontSize;
        std::vector<std::string> lines;
        bool truncated = false;
    };
    const Case cases[] = {
        // One word, 100 wide at 20 pt: it shrinks to fit whole rather than break.
        {"ABCDEFGHIJ", 60, std::nullopt, 0.5, 12, {"ABCDEFGHIJ"}},
        // Below the factor the word still breaks, at the smallest size.
        {"ABCDEFGHIJ", 40, std::nullopt, 0.5, 10, {"ABCDEFGH", "IJ"}},
        // Breaks between words are no reason to shrink.
        {"ABCD EFGH", 50, std::nullopt, 0.5, 20, {"ABCD", "EFGH"}},
        // Without a factor nothing shrinks and the word breaks.
        {"ABCDEFGHIJ", 60, std::nullopt, 1.0, 20, {"ABCDEF", "GHIJ"}},
        // A word too long for a line at the smallest size goes on over as many lines as the
        // height holds (a square, as a ring's label has)...
        {"-9223372036854775808", 40, 40, 0.5, 10, {"-9223372", "03685477", "5808"}},
        {"-9223372036854775808", 40, 30, 0.5, 10, {"-9223372", "03685477", "5808"}},
        // ...and is cut short only when it holds no more.
        {"-9223372036854775808", 40, 25, 0.5, 10, {"-9223372", "0368547…"}, true},
        // A word that fits whole at some size down to the factor keeps whole in a square too.
        {"123456789012", 80, 80, 0.5, 13.33, {"123456789012"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.width));
        const TextLayout layout =
            lay(c.text, {c.width, c.height}, TextLayoutOptions{.minimumScaleFactor = c.minimumScale});
        // The slack is 0.01 here because 13.33 in the table is a rounded 80 / 12 × 2 = 13.333...
        EXPECT_LE(layout.font.size, c.fontSize + 0.01);
        EXPECT_GE(layout.font.size, c.fontSize * 0.995 - 0.01);
        EXPECT_EQ(lineTexts(layout), c.lines);
        EXPECT_EQ(layout.truncated, c.truncated);
        EXPECT_LE(layout.size.width, c.width + 1e-9);
        if (c.height) {
            EXPECT_LE(layout.size.height, *c.height + 1e-9);
        }
    }
}

// The stricter of line limit and height wins: 40 high holds two lines although the limit is three.
// The ellipsis must fit the width as well, and "bb…" fills the 30 exactly.
TEST(TextLayoutTest, LineLimitAndHeightCutTheLastLineShort) {
    struct Case {
        const char* name;
        ProposedSize proposal;
        std::optional<int> lineLimit;
        std::string shown;
    };
    const Case cases[] = {
        {"no limit", {30, std::nullopt}, std::nullopt, "aa\nbb\ncc"},
        {"two lines", {30, std::nullopt}, 2, "aa\nbb…"},
        {"one line", {30, std::nullopt}, 1, "aa…"},
        {"height for one", {30, 30}, std::nullopt, "aa…"},
        {"height for two", {30, 40}, 3, "aa\nbb…"},
        {"limit without width", {}, 1, "aa bb cc"},
        {"hard breaks over the limit", {}, 1, "x…"},
    };
    for (const Case& c : cases) {
        // The text is picked by the case's name, so renaming that row would lay out "aa bb cc" and
        // fail its expected "x…".
        const std::string_view text =
            std::string_view(c.name) == "hard breaks over the limit" ? "x\ny" : "aa bb cc";
        const TextLayout layout = lay(text, c.proposal, TextLayoutOptions{.lineLimit = c.lineLimit});
        EXPECT_EQ(layout.shownText(), c.shown) << c.name;
        EXPECT_EQ(layout.truncated, c.shown.find("…") != std::string::npos) << c.name;
    }
}

TEST(TextLayoutTest, MultilineAlignmentAndBaselines) {
    const TextLayout layout =
        lay("aaaa b", {40, std::nullopt}, TextLayoutOptions{.alignment = TextAlignment::center});
    // Stops the test here if the text did not wrap, because lines[1] is read next.
    ASSERT_EQ(layout.lines.size(), 2u);
    // The second line is 10 wide in a block of 40, so centring puts it at (40 - 10) / 2 = 15. Its
    // baseline is one line below the first: 20 + 16 = 36.
    EXPECT_NEAR(layout.lines[1].x, 15, 1e-9);
    EXPECT_NEAR(layout.firstBaseline, 16, 1e-9);
    EXPECT_NEAR(layout.lastBaseline, 36, 1e-9);
}

}  // namespace
}  // namespace ui
