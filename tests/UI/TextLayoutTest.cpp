// Text layout over the fixed-width measurer: wrapping, line limits, shrinking, truncation, and
// how text reaches the display list.

#include <gtest/gtest.h>

#include "UI/TextLayout.h"
#include "tests/UI/LayoutTestSupport.h"

namespace ui {
namespace {

using namespace ui::testing;

// Checks text in two stages: first the layout function alone, called through lay() with a 20 pt
// font, then Text views laid out as part of a view tree. The second group follows a string from
// its modifiers and environment to the layout node and on to the text commands in the display
// list. Expected numbers rest on a measurer whose glyphs are half the font size wide, whose lines
// are as high as the font size and whose baseline lies 0.8 of the size below the line's top.
const ResolvedFont twenty{"Inter", 400, 20, false};

// Only text, proposal and options vary between calls, so a font size other than 20 in the result
// means that the layout shrank the text.
TextLayout lay(std::string_view text, ProposedSize proposal, TextLayoutOptions options = {}) {
    const FixedWidthTextMeasurer measurer;
    return layoutText(text, twenty, proposal, options, measurer);
}

std::vector<std::string> lineTexts(const TextLayout& layout) {
    std::vector<std::string> texts;
    for (const TextLine& line : layout.lines) texts.push_back(line.text);
    return texts;
}

TEST(TextLayoutTest, WrapsAtWordsThenWithinWords) {
    struct Case {
        const char* text;
        double width;
        std::vector<std::string> lines;
        double measuredWidth;
    };
    // Room is counted in glyphs of 10: width 50 holds five, so "aaaa bbbb" breaks at its space
    // while "abcdefghij" has to be split. The space at a break belongs to neither line, which is
    // why the wrapped text measures 40 and not 50.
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
        // No height is proposed, so the block grows by 20 for each expected line and nothing may
        // be cut.
        EXPECT_NEAR(layout.size.height, 20.0 * static_cast<double>(c.lines.size()), 1e-9) << c.text;
        EXPECT_FALSE(layout.truncated) << c.text;
    }
}

TEST(TextLayoutTest, IdealSizeIsTheUnwrappedLine) {
    // Both kinds of unbounded proposal have to agree; an infinite width must not leak into the
    // measured size, which stays at 19 glyphs × 10.
    for (const ProposedSize proposal : {ProposedSize{}, ProposedSize{infinity, infinity}}) {
        const TextLayout layout = lay("Open Vexla to check", proposal);
        EXPECT_EQ(lineTexts(layout), std::vector<std::string>{"Open Vexla to check"});
        EXPECT_NEAR(layout.size.width, 190, 1e-9);
        EXPECT_NEAR(layout.size.height, 20, 1e-9);
    }
}

// Shrinking comes before cutting. At width 60 and factor 0.7 the font stops at 14 pt, where a
// glyph is 7 wide; eight fit (56), and one of those places goes to the ellipsis, leaving seven
// letters.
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
        EXPECT_LE(layout.font.size, c.fontSize + 1e-9) << c.width << " " << c.minimumScale;
        EXPECT_GE(layout.font.size, c.fontSize * 0.995 - 1e-9) << c.width << " " << c.minimumScale;
        EXPECT_EQ(layout.shownText(), c.shown) << c.width << " " << c.minimumScale;
        EXPECT_EQ(layout.truncated, c.truncated) << c.width << " " << c.minimumScale;
        EXPECT_EQ(layout.lines.size(), 1u);
    }
}

// With no line limit, a word that is too wide is first shrunk and only then broken. The
// 20-character number is 100 wide at its smallest size of 10 pt, so at width 40 it needs three
// lines of up to eight glyphs, 30 high in all; a height of 25 holds two, and the second gives up a
// glyph for the ellipsis.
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
        EXPECT_LE(layout.font.size, c.fontSize + 0.01);
        EXPECT_GE(layout.font.size, c.fontSize * 0.995 - 0.01);
        EXPECT_EQ(lineTexts(layout), c.lines);
        EXPECT_EQ(layout.truncated, c.truncated);
        EXPECT_LE(layout.size.width, c.width + 1e-9);
        // Rows without a height may grow freely, so only the others have a bound to check.
        if (c.height) {
            EXPECT_LE(layout.size.height, *c.height + 1e-9);
        }
    }
}

TEST(TextLayoutTest, LineLimitAndHeightCutTheLastLineShort) {
    struct Case {
        const char* name;
        ProposedSize proposal;
        std::optional<int> lineLimit;
        std::string shown;
    };
    // At width 30 three glyphs fit, so each word gets its own line and a cut line still has room
    // for its ellipsis. A height of 30 holds only one whole line of 20. Without a width nothing
    // wraps, so a limit of one cuts only text that has a hard break.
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
        const std::string_view text =
            std::string_view(c.name) == "hard breaks over the limit" ? "x\ny" : "aa bb cc";
        const TextLayout layout = lay(text, c.proposal, TextLayoutOptions{.lineLimit = c.lineLimit});
        EXPECT_EQ(layout.shownText(), c.shown) << c.name;
        // The expected flag is read from the shown string: a row counts as truncated exactly when
        // it contains an ellipsis.
        EXPECT_EQ(layout.truncated, c.shown.find("…") != std::string::npos) << c.name;
    }
}

TEST(TextLayoutTest, MultilineAlignmentAndBaselines) {
    const TextLayout layout =
        lay("aaaa b", {40, std::nullopt}, TextLayoutOptions{.alignment = TextAlignment::center});
    // Guards the access to lines[1] below.
    ASSERT_EQ(layout.lines.size(), 2u);
    EXPECT_NEAR(layout.lines[1].x, 15, 1e-9);
    EXPECT_NEAR(layout.firstBaseline, 16, 1e-9);
    EXPECT_NEAR(layout.lastBaseline, 36, 1e-9);
}

// fixedSize sits inside the frame, so it receives the frame's 100 × 20 and drops only the height.
// The width still wraps the 14 glyphs (140 wide) into two lines, and the text becomes 40 high,
// beyond its 20 high frame.
TEST(TextViewTest, FixedSizeVerticallyWrapsAndGrows) {
    const AnyView message = Text(verbatim("aaaa bbbb cccc")).font(points(20));
    // Offered 100 × 20: without fixedSize one line fits the height and the rest is cut.
    const LayoutResult cut = layOut(message.frame(100, 20), {300, 300});
    EXPECT_EQ(only(cut, "Text").text->text, "aaaa bbbb cccc");  // the text as set, whatever is shown
    // Nine glyphs and the ellipsis fill the 100 exactly.
    EXPECT_EQ(only(cut, "Text").text->lines, std::vector<std::string>{"aaaa bbbb…"});
    const LayoutResult grown = layOut(message.fixedSize(false, true).frame(100, 20), {300, 300});
    const LayoutNode& text = only(grown, "Text");
    EXPECT_EQ(text.text->text, "aaaa bbbb cccc");
    EXPECT_EQ(text.text->lines, (std::vector<std::string>{"aaaa bbbb", "cccc"}));
    EXPECT_EQ(text.text->lineCount, 2);
    EXPECT_NEAR(text.frame.height, 40, 1e-9);
    EXPECT_FALSE(text.text->truncated);
}

// The first text keeps its own 10 pt although the stack sets 20. The second takes the stack's
// values: six glyphs fit in 60, so one line shows "outer…", and a factor of 1 keeps it at 20 pt.
// Had the first text's factor of 0.5 reached it, it would have shrunk.
TEST(TextViewTest, InnermostEnvironmentSettingWins) {
    const AnyView view =
        VStack({Text(verbatim("inner")).font(points(10)).lineLimit(2).minimumScaleFactor(0.5),
                Text(verbatim("outer aaaa bbbb"))})
            .font(points(20))
            .lineLimit(1)
            .minimumScaleFactor(1);
    const LayoutResult result = layOut(view.frame(60, 100), {300, 300});
    EXPECT_NEAR(nth(result, "Text", 0).text->fontSize, 10, 1e-9);
    EXPECT_EQ(nth(result, "Text", 1).text->lines, std::vector<std::string>{"outer…"});
    EXPECT_NEAR(nth(result, "Text", 1).text->fontSize, 20, 1e-9);
}

TEST(TextViewTest, LocalisableKeysInsertTheirValues) {
    struct Case {
        Text text;
        std::string shown;
    };
    // Placeholders are filled only in a localised key; verbatim text keeps "%lld" as it stands. A
    // byte that is not valid UTF-8 is replaced by U+FFFD, written here as its three bytes EF BF
    // BD.
    const Case cases[] = {
        {Text(LocalizedStringKey("%lld", {std::int64_t{92}})), "92"},
        {Text(LocalizedStringKey("%lld", {std::int64_t{-5}})), "-5"},
        {Text(LocalizedStringKey("%@ free", {std::string("12.3 GB")})), "12.3 GB free"},
        {Text("Clean"), "Clean"},
        {Text(verbatim("%lld stays")), "%lld stays"},
        {Text(std::string("bad \xff byte")), "bad \xEF\xBF\xBD byte"},
    };
    for (const Case& c : cases) {
        // The string is checked on the view itself and again on the layout node, so both must show
        // the same conversion.
        EXPECT_EQ(c.text.string(), c.shown);
        EXPECT_EQ(only(layOut(c.text, {300, 100}), "Text").text->text, c.shown);
    }
}

// Five glyphs need 50 and the frame offers 30, so the text wraps into two commands in line order.
// No scale factor is set, so the font stays at 20 pt.
TEST(TextViewTest, EveryLineIsOneTextCommandInTheShrunkFont) {
    const AnyView view = Text(verbatim("12 34"))
                             .font(Font::system(20, Font::Weight::bold, Font::Design::rounded))
                             .monospacedDigit()
                             .frame(30, 60, Alignment::topLeading);
    const LayoutResult result = layOut(view, {30, 60});
    std::vector<TextCommand> texts;
    // The display list holds several kinds of command, and get_if skips those that are not text.
    for (const DisplayCommand& command : result.displayList.commands) {
        if (const auto* text = std::get_if<TextCommand>(&command)) texts.push_back(*text);
    }
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "12");
    EXPECT_EQ(texts[1].text, "34");
    EXPECT_EQ(texts[0].font, (ResolvedFont{"Quicksand, Inter, DejaVu Sans", 700, 20, true}));
    // A command's origin is on the baseline, while its bounds start at the line's top: the second
    // line begins at y 20 and its baseline is at 20 + 16 = 36.
    EXPECT_EQ(texts[0].origin, (Point{0, 16}));
    EXPECT_EQ(texts[1].origin, (Point{0, 36}));
    EXPECT_EQ(texts[1].bounds, (Rect{0, 20, 20, 20}));
}

TEST(TextViewTest, GradientForegroundRunsOverTheTextsOwnFrame) {
    const AnyView view = Text(verbatim("Good"))
                             .font(points(20))
                             .foregroundStyle(LinearGradient(Gradient({Color::white(), Color::mint()}),
                                                             UnitPoint::top, UnitPoint::bottom))
                             .environment(ColorScheme::dark);
    // The text is 40 × 20 and centred in 100 × 100, so it covers y 40 to 60. A gradient spread
    // over the whole area would run from 0 to 100 instead.
    const LayoutResult result = layOut(view, {100, 100});
    ASSERT_EQ(result.displayList.commands.size(), 1u);
    // std::get throws if the command or its paint is of another kind, which fails the test.
    const auto& text = std::get<TextCommand>(result.displayList.commands[0]);
    const auto& paint = std::get<LinearPaint>(text.paint);
    EXPECT_EQ(paint.start, (Point{50, 40}));  // the text spans 30...70
    EXPECT_EQ(paint.end, (Point{50, 60}));
    ASSERT_EQ(paint.stops.size(), 2u);
    // Stops hold final colours, so the expected one is resolved for the dark scheme that the
    // view's environment sets.
    EXPECT_EQ(paint.stops[1].color, Color::mint().resolve(ColorScheme::dark));
}

}  // namespace
}  // namespace ui
