// The Text view: its string as set, the environment it reads, and how its lines reach the display
// list.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Support/LayoutTestSupport.h"
#include "tests/UI/ViewTestSupport.h"

namespace ui {
namespace {

using namespace ui::testing;

TEST(TextViewTest, FixedSizeVerticallyWrapsAndGrows) {
    const AnyView message = Text(verbatim("aaaa bbbb cccc")).font(points(20));
    // Offered 100 × 20: without fixedSize one line fits the height and the rest is cut.
    const LayoutResult cut = layOut(message.frame(100, 20), {300, 300});
    EXPECT_EQ(only(cut, "Text").text->text, "aaaa bbbb cccc");  // the text as set, whatever is shown
    EXPECT_EQ(only(cut, "Text").text->lines, std::vector<std::string>{"aaaa bbbb…"});
    const LayoutResult grown = layOut(message.fixedSize(false, true).frame(100, 20), {300, 300});
    const LayoutNode& text = only(grown, "Text");
    EXPECT_EQ(text.text->text, "aaaa bbbb cccc");
    EXPECT_EQ(text.text->lines, (std::vector<std::string>{"aaaa bbbb", "cccc"}));
    EXPECT_EQ(text.text->lineCount, 2);
    EXPECT_NEAR(text.frame.height, 40, 1e-9);
    EXPECT_FALSE(text.text->truncated);
}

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
    const Case cases[] = {
        {Text(LocalizedStringKey("%lld", {std::int64_t{92}})), "92"},
        {Text(LocalizedStringKey("%lld", {std::int64_t{-5}})), "-5"},
        {Text(LocalizedStringKey("%@ free", {std::string("12.3 GB")})), "12.3 GB free"},
        {Text("Clean"), "Clean"},
        {Text(verbatim("%lld stays")), "%lld stays"},
        {Text(std::string("bad \xff byte")), "bad \xEF\xBF\xBD byte"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.text.string(), c.shown);
        EXPECT_EQ(only(layOut(c.text, {300, 100}), "Text").text->text, c.shown);
    }
}

TEST(TextViewTest, EveryLineIsOneTextCommandInTheShrunkFont) {
    const AnyView view = Text(verbatim("12 34"))
                             .font(Font::system(20, Font::Weight::bold, Font::Design::rounded))
                             .monospacedDigit()
                             .frame(30, 60, Alignment::topLeading);
    const LayoutResult result = layOut(view, {30, 60});
    std::vector<TextCommand> texts;
    for (const DisplayCommand& command : result.displayList.commands) {
        if (const auto* text = std::get_if<TextCommand>(&command)) texts.push_back(*text);
    }
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "12");
    EXPECT_EQ(texts[1].text, "34");
    EXPECT_EQ(texts[0].font, (ResolvedFont{"Quicksand, Inter, DejaVu Sans", 700, 20, true}));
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
    const LayoutResult result = layOut(view, {100, 100});
    ASSERT_EQ(result.displayList.commands.size(), 1u);
    const auto& text = std::get<TextCommand>(result.displayList.commands[0]);
    const auto& paint = std::get<LinearPaint>(text.paint);
    EXPECT_EQ(paint.start, (Point{50, 40}));  // the text spans 30...70
    EXPECT_EQ(paint.end, (Point{50, 60}));
    ASSERT_EQ(paint.stops.size(), 2u);
    EXPECT_EQ(paint.stops[1].color, Color::mint().resolve(ColorScheme::dark));
}

TEST(TextViewTest, MultilineTextAlignmentPlacesEachLineInTheTextsWidth) {
    struct Case {
        TextAlignment alignment;
        double secondLineX;
    };
    // "aaaa b" at 20 pt wraps at 40 into "aaaa" (40 wide) and "b" (10 wide).
    for (const Case& c : {Case{TextAlignment::leading, 0}, Case{TextAlignment::center, 15},
                          Case{TextAlignment::trailing, 30}}) {
        const AnyView view = Text(verbatim("aaaa b"))
                                 .font(points(20))
                                 .multilineTextAlignment(c.alignment)
                                 .frame(40, 40, Alignment::topLeading);
        const std::vector<TextCommand> lines = commandsOf<TextCommand>(layOut(view, {40, 40}));
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].origin, (Point{0, 16}));
        EXPECT_EQ(lines[1].origin, (Point{c.secondLineX, 36}));
    }
}

}  // namespace
}  // namespace ui
