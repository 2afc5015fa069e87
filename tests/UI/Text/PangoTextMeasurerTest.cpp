// The Pango measurer: the faces it finds, metrics, tabular figures, and wrapping that is stable
// when a text is laid out again at its own measured width.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>

#include "UI/PangoTextMeasurer.h"
#include "UI/Renderer.h"
#include "UI/Text/TextLayout.h"
#include "UI/Text/UTF8Text.h"
#include "UI/Views.h"

namespace ui {
namespace {

// Checks the measurer against real Pango fonts, so the results depend on the families installed.
// The tests go from finding faces, through line metrics and the context shared with drawing, to
// digit cells, line breaking and whole text layouts. A recurring rule is that two routes to one
// number must agree: own metrics with Pango's, a line's width with width(), and a layout with its
// repeat at the size it measured. This helper gives the family Pango really loaded, or an empty
// string when it loads none.
std::string resolvedFamily(PangoContext* context, const ResolvedFont& font) {
    const pango::FontDescriptionPtr description = pango::describe(font);
    PangoFont* loaded = pango_context_load_font(context, description.get());
    if (loaded == nullptr) return "";
    PangoFontDescription* actual = pango_font_describe(loaded);
    // The name belongs to the description, so it is copied before the description is freed. The
    // description and the loaded font are both owned here and released separately.
    std::string family = pango_font_description_get_family(actual);
    pango_font_description_free(actual);
    g_object_unref(loaded);
    return family;
}

TEST(TextPangoTest, DesignsResolveToTheirFaces) {
    const PangoTextMeasurer measurer;
    // The request lists fallbacks too, so a missing first family would load as another face and
    // show up here under that face's name.
    EXPECT_EQ(resolvedFamily(measurer.context(), Font::caption().resolve()), "Inter");
    EXPECT_EQ(resolvedFamily(measurer.context(),
                             Font::system(17, Font::Weight::bold, Font::Design::rounded).resolve()),
              "Quicksand");
}

TEST(TextPangoTest, MetricsScaleWithTheSize) {
    const PangoTextMeasurer measurer;
    const FontMetrics small = measurer.metrics(Font::system(10).resolve());
    const FontMetrics large = measurer.metrics(Font::system(20).resolve());
    EXPECT_GT(small.ascent, 0);
    EXPECT_GT(small.descent, 0);
    // The small tolerance leaves room for metrics rounded at each size; doubling the size need not
    // double them exactly.
    EXPECT_NEAR(large.ascent, 2 * small.ascent, 0.05);
    EXPECT_NEAR(large.lineHeight, 2 * small.lineHeight, 0.05);
    // Inter's capitals are about 0.73 em.
    EXPECT_NEAR(large.capHeight / 20, 0.73, 0.05);
}

// Line metrics come from each face's own extents; Pango's, which also shape a sample text for
// their character widths, must be the same at every size the widget sets text in: its text styles,
// and its titles and ring numbers at every scale they may shrink to.
TEST(TextPangoTest, LineMetricsAreThoseOfPangoAtEverySizeInUse) {
    struct Face {
        ResolvedFont font;
        double minimumScale;
    };
    const Face faces[] = {
        {Font::caption2().weight(Font::Weight::semibold).resolve(), 1},
        {Font::caption().resolve(), 1},
        {Font::caption().weight(Font::Weight::medium).resolve(), 1},
        {Font::caption().weight(Font::Weight::semibold).resolve(), 1},
        {Font::callout().weight(Font::Weight::medium).resolve(), 1},
        {Font::system(15, Font::Weight::bold, Font::Design::rounded).resolve(), 0.7},
        {Font::system(17, Font::Weight::bold, Font::Design::rounded).resolve(), 0.7},
        {Font::system(7 * 3.3, Font::Weight::bold, Font::Design::rounded).monospacedDigit().resolve(), 0.5},
        {Font::system(9 * 3.3, Font::Weight::bold, Font::Design::rounded).monospacedDigit().resolve(), 0.5},
    };
    const PangoTextMeasurer measurer;
    for (const Face& face : faces) {
        // The scale climbs by repeated addition, which drifts, so the bound sits slightly above 1
        // to let the last step in and std::min brings it back to 1. From 0.7 that is 61 sizes; a
        // minimum of 1 gives just one, as the next step is 1.005.
        for (double scale = face.minimumScale; scale < 1 + 1e-9; scale += 0.005) {
            ResolvedFont font = face.font;
            font.size = face.font.size * std::min(scale, 1.0);
            SCOPED_TRACE(font.family + " " + std::to_string(font.weight) + " at " +
                         std::to_string(font.size));
            const pango::FontDescriptionPtr description = pango::describe(font);
            // A null language means the context's own. The metrics returned are a reference held
            // here, released at the end of each pass.
            PangoFontMetrics* pango =
                pango_context_get_metrics(measurer.context(), description.get(), nullptr);
            ASSERT_NE(pango, nullptr);
            const FontMetrics own = measurer.metrics(font);
            // Pango counts in whole units of 1/PANGO_SCALE. The scale is a power of two, so
            // multiplying back adds no rounding and the values can be compared exactly.
            EXPECT_EQ(own.ascent * PANGO_SCALE, pango_font_metrics_get_ascent(pango));
            EXPECT_EQ(own.descent * PANGO_SCALE, pango_font_metrics_get_descent(pango));
            EXPECT_EQ(own.lineHeight * PANGO_SCALE, pango_font_metrics_get_height(pango));
            pango_font_metrics_unref(pango);
        }
    }
}

// The measurer and the renderers share one context per thread, and drawing leaves it as it was:
// the fonts layout found are the ones drawn, at any scale.
TEST(TextPangoTest, OneMeasurerAndOneContextPerThreadThatDrawingLeavesAlone) {
    const PangoTextMeasurer& measurer = PangoTextMeasurer::forThisThread();
    EXPECT_EQ(&measurer, &PangoTextMeasurer::forThisThread());
    EXPECT_EQ(measurer.context(), pango::threadContext());
    const PangoTextMeasurer* other = nullptr;
    // Only the address leaves the thread. It is compared after the join and never dereferenced,
    // because a per-thread measurer need not outlive its thread.
    std::thread([&] { other = &PangoTextMeasurer::forThisThread(); }).join();
    EXPECT_NE(other, &measurer);

    DisplayList list{{120, 40}, {}};
    list.commands.emplace_back(
        TextCommand{"Vexla 92", Font::caption().resolve(), {4, 20}, {4, 8, 60, 15}, RGBA{1, 1, 1, 1}});
    // The options returned belong to the context, so a copy is taken before drawing. Comparing
    // through the same pointer afterwards would miss a change made in place.
    const cairo_font_options_t* before = pango_cairo_context_get_font_options(measurer.context());
    cairo_font_options_t* options = cairo_font_options_copy(before);
    // Drawing happens on this thread and so uses the context held above. A scale of 3 would show
    // up in its matrix if the renderer left its own transform there.
    ASSERT_TRUE(rasterize(list, RenderOptions{.scale = 3}));
    EXPECT_EQ(pango_context_get_matrix(measurer.context()), nullptr);  // still the identity
    EXPECT_TRUE(cairo_font_options_equal(options, pango_cairo_context_get_font_options(measurer.context())));
    cairo_font_options_destroy(options);
}

TEST(TextPangoTest, MonospacedDigitsHaveEqualWidths) {
    const PangoTextMeasurer measurer;
    const ResolvedFont rounded =
        Font::system(30, Font::Weight::bold, Font::Design::rounded).monospacedDigit().resolve();
    // In most proportional faces a 1 is much narrower than an 8, so equal totals show that the
    // cells set the width.
    EXPECT_NEAR(measurer.width("111", rounded), measurer.width("888", rounded), 1e-6);
    // Quicksand has no tabular figures: digits are set in equal cells, one run each.
    const std::vector<TextRun> runs = measurer.runs("-18", rounded);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].text, "-");
    const double cell = measurer.width("0", rounded);  // every digit is one cell wide
    // A digit is centred in its cell, so runs[1].x is where the 1 itself starts, not its cell.
    // Taking off half the spare room gives the start of the cell, and two cells more give the end
    // of the text. With a cell of 18 and a 1 that is 10 wide, the 1 starts 4 in, and the text ends
    // at x - 4 + 36. The natural width of the 1 comes from the same font with the tabular flag
    // off.
    EXPECT_NEAR(
        measurer.width("-18", rounded),
        runs[1].x -
            (cell - measurer.width("1", ResolvedFont{rounded.family, rounded.weight, rounded.size, false})) /
                2 +
            2 * cell,
        1e-6);
    // The first digit may not start before the minus sign ends. The tiny allowance accepts a start
    // exactly at that end.
    EXPECT_GT(runs[1].x,
              measurer.width("-", ResolvedFont{rounded.family, rounded.weight, rounded.size, false}) - 1e-9);
    const ResolvedFont inter = Font::system(30).monospacedDigit().resolve();
    EXPECT_EQ(measurer.runs("1010", inter).size(), 1u);  // Inter has them: drawn as one run
    EXPECT_NEAR(measurer.width("1010", inter), measurer.width("8989", inter), 1e-6);
}

TEST(TextPangoTest, DigitCellsBreakAndMeasureTheSame) {
    // Lines of digits set in cells are broken in the cells' advances: none is wider than the
    // width it was broken to, each is as wide as width() says, and a number broken inside (one
    // word) fills each line with as many digits as fit.
    struct Case {
        const char* text;
        double width;
        bool oneWord;
    };
    // The words are digits with and without a sign. The last two texts have spaces to break at, so
    // their lines may end with room to spare and are left out of the test for fullness.
    const Case cases[] = {
        {"-9223372036854775808", 57, true}, {"-9223372036854775808", 83, true},
        {"123456789012", 57, true},         {"123456789012", 83, true},
        {"111111111111111", 40, true},      {"1111 8888 1111 8888", 60, false},
        {"a1b1c1d1 11 x", 30, false},
    };
    const PangoTextMeasurer measurer;
    for (const Case& c : cases) {
        // These are sizes the ring numbers reach: 7 * 3.3 in full and at half scale, and 9 * 3.3
        // at half scale.
        for (const double size : {23.1, 11.55, 14.85}) {
            SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.width) + " at " +
                         std::to_string(size));
            const ResolvedFont font =
                Font::system(size, Font::Weight::bold, Font::Design::rounded).monospacedDigit().resolve();
            const std::string_view text = c.text;
            const std::vector<LineBreak> lines = measurer.breakLines(text, font, c.width);
            std::string joined;
            for (std::size_t i = 0; i < lines.size(); ++i) {
                const std::string_view line = text.substr(lines[i].begin, lines[i].end - lines[i].begin);
                joined += line;
                const std::string_view visible = detail::trimmedTrailingSpace(line);
                // A line's range includes the space it was broken at, but its width does not, so
                // trailing space is trimmed before measuring.
                EXPECT_NEAR(lines[i].width, measurer.width(visible, font), 1e-6) << visible;
                EXPECT_LE(lines[i].width, c.width + 1e-6) << visible;
                // The last line just holds what is left and need not be full. On the others, one
                // more byte is one more digit, since these texts are plain ASCII without spaces,
                // and adding it must overflow the width.
                if (c.oneWord && i + 1 < lines.size()) {
                    const std::string_view longer = text.substr(lines[i].begin, visible.size() + 1);
                    EXPECT_GT(measurer.width(longer, font), c.width)
                        << visible << " could take another digit";
                }
            }
            // The ranges must cover the text end to end, with no byte lost or repeated, spaces at
            // the breaks included.
            EXPECT_EQ(joined, text);
        }
    }
}

TEST(TextPangoTest, WrapsAtWordsAndRewrapsTheSameAtItsOwnWidth) {
    const PangoTextMeasurer measurer;
    const ResolvedFont callout = Font::callout().weight(Font::Weight::medium).resolve();
    const std::string text = "Open Vexla to check your Mac's health.";
    const double full = measurer.width(text, callout);
    // At 0.55 of the full width one line cannot hold the text, while two offer 1.1 of it, enough
    // slack for a break between words.
    const std::vector<LineBreak> lines = measurer.breakLines(text, callout, full * 0.55);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].begin, 0u);
    EXPECT_EQ(lines[1].end, text.size());
    EXPECT_EQ(text[lines[1].begin - 1], ' ');  // broken at a space
    EXPECT_LE(lines[0].width, full * 0.55);

    const TextLayout first = layoutText(text, callout, ProposedSize{full * 0.55, std::nullopt}, {}, measurer);
    // The second pass proposes exactly the size the first one measured. The width leaves the
    // longest line no slack, so a rounding difference between measuring and breaking would push a
    // word down, and the height would then be too small for the extra line.
    const TextLayout again = layoutText(text, callout, ProposedSize::of(first.size), {}, measurer);
    EXPECT_EQ(first.lines, again.lines);
    EXPECT_FALSE(again.truncated);

    // A single word too wide breaks within the word.
    const std::vector<LineBreak> word = measurer.breakLines("Supercalifragilistic", callout, 40);
    EXPECT_GT(word.size(), 2u);
    for (const LineBreak& line : word) EXPECT_LE(line.width, 40 + 1e-6);
}

TEST(TextPangoTest, TruncatesWithAnEllipsisAndShrinksFirst) {
    const PangoTextMeasurer measurer;
    const ResolvedFont caption = Font::caption().resolve();
    const std::string text = "123.4 GB free of 994.7 GB and some more words";
    // No minimum scale is given, so the text is cut rather than shrunk and the font keeps its 12
    // points.
    const TextLayout cut =
        layoutText(text, caption, ProposedSize{100, std::nullopt}, {.lineLimit = 1}, measurer);
    ASSERT_EQ(cut.lines.size(), 1u);
    EXPECT_TRUE(cut.truncated);
    // The ellipsis takes three bytes in UTF-8, so the last three bytes of the line are compared.
    EXPECT_EQ(cut.lines[0].text.substr(cut.lines[0].text.size() - 3), "\xE2\x80\xA6");
    EXPECT_LE(cut.size.width, 100 + 1e-6);
    EXPECT_EQ(cut.font.size, 12);

    const ResolvedFont title = Font::system(15, Font::Weight::bold, Font::Design::rounded).resolve();
    const double natural = measurer.width("Needs attention", title);
    const TextLayout shrunk = layoutText("Needs attention", title, ProposedSize{natural * 0.85, std::nullopt},
                                         {.lineLimit = 1, .minimumScaleFactor = 0.7}, measurer);
    EXPECT_FALSE(shrunk.truncated);
    // The width calls for a scale near 0.85, or about 12.75 points. The bounds, 12.9 and about
    // 12.47, show that the text shrinks only as far as it must and does not drop straight to the
    // 0.7 limit of 10.5.
    EXPECT_LT(shrunk.font.size, 15 * 0.86);
    EXPECT_GT(shrunk.font.size, 15 * 0.84 * 0.99);
}

TEST(TextPangoTest, HostileTextNeverBreaksMeasuring) {
    const PangoTextMeasurer measurer;
    const ResolvedFont body = Font::body().resolve();
    // The texts are replacement characters, one word of 2000 letters with no space to break at,
    // bare newlines, a direction override and a lone space.
    for (const std::string& text :
         {std::string("\xEF\xBF\xBD\xEF\xBF\xBD"), std::string(2000, 'W'), std::string("\n\n\n"),
          std::string("\xE2\x80\xAE right-to-left override"), std::string(" ")}) {
        const TextLayout layout =
            layoutText(text, body, ProposedSize{50, 30}, {.minimumScaleFactor = 0.5}, measurer);
        EXPECT_GE(layout.size.width, 0);
        // The proposed height has to limit the lines, however many the long word or the newlines
        // would fill. The width check above also fails on NaN, which no comparison accepts.
        EXPECT_LE(layout.lines.size(), 3u);
    }
}

}  // namespace
}  // namespace ui
