// The widget's layouts through the laid-out tree, with the fixed-width measurer so that every frame
// can be worked out by hand: at a font size s every glyph is s/2 wide and every line s high.
// Small, 170 × 170: content 138 × 138 at (16, 16); brand 11 + ring 64 + title 15 + free text 12
// leave 36 for the two spacers. Medium, 364 × 170: ring 92, then a 224-wide column at x = 124.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "WidgetViewTestSupport.h"

namespace vexla {
namespace {

using testing::framesEqual;
using testing::layOut;
using testing::layOutAt;
using testing::only;
using testing::snapshot;
using testing::textNode;
using widgetkit::WidgetFamily;

// Checks the widget's geometry and wording by laying the view out and comparing the resulting
// nodes with sums worked out by hand. Each test builds a snapshot, lays it out at the family's
// usual size or at a width chosen to make text run short, then picks nodes by type, by text or by
// position and compares their frames, fonts and lines. The tests share no state. The node pointers
// they compare lead into the layout result, so that result has to outlive them. Absolute figures
// cover the fixed sizes, while sums relative to a neighbouring node check gaps and alignment.
TEST(WidgetViewLayout, SmallStacksBrandRingTitleAndFreeSpaceDownTheLeadingEdge) {
    const widgetkit::WidgetRendering rendering = layOut(snapshot(), WidgetFamily::systemSmall);
    const ui::LayoutResult& result = rendering.content;

    EXPECT_TRUE(framesEqual(textNode(result, "Vexla")->frame, {16 + 14, 16, 27.5, 11}, 0.5));
    // The spacers share what is left equally: 18 above the ring, 18 below it.
    EXPECT_TRUE(framesEqual(only(result, "WidgetRing").frame, {16, 45, 64, 64}));
    const ui::LayoutNode* title = textNode(result, "Excellent");
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(framesEqual(title->frame, {16, 127, 67.5, 15}));
    EXPECT_DOUBLE_EQ(title->text->fontSize, 15);
    const ui::LayoutNode* free = textNode(result, "128 GB free");
    ASSERT_NE(free, nullptr);
    EXPECT_TRUE(framesEqual(free->frame, {16, 142, 66, 12}));
    // No links of its own, and nothing of the medium layout.
    EXPECT_TRUE(result.find("Link").empty());
    EXPECT_TRUE(result.find("DiskBar").empty());
    EXPECT_EQ(widgetkit::widgetURL(result), "vexlamac://open/health");
}

TEST(WidgetViewLayout, MediumPutsTheRingBesideTitleBarAndJunkRows) {
    const widgetkit::WidgetRendering rendering = layOut(snapshot(), WidgetFamily::systemMedium);
    const ui::LayoutResult& result = rendering.content;

    // The row (92 high, the ring being the tallest) is centred in the 138-high content area.
    EXPECT_TRUE(framesEqual(only(result, "WidgetRing").frame, {16, 39, 92, 92}));
    const ui::LayoutNode* title = textNode(result, "Excellent");
    ASSERT_NE(title, nullptr);
    EXPECT_DOUBLE_EQ(title->text->fontSize, 17);
    // The column starts after the 16-point margin, the 92-point ring and a 16-point gap: 16 + 92 +
    // 16 = 124.
    EXPECT_DOUBLE_EQ(title->frame.x, 124);
    // The brand sits at the trailing end of the title row, on the title's baseline.
    const ui::LayoutNode* brand = textNode(result, "Vexla");
    ASSERT_NE(brand, nullptr);
    // 348 is the widget's width less the trailing margin, 364 − 16, and also the column's end, 124
    // + 224.
    EXPECT_DOUBLE_EQ(brand->frame.maxX(), 348);
    // The measurer's baseline lies at 0.8 of the font size below the top of a line: 8.8 down for
    // the brand and 13.6 for the title, so the brand's frame starts 4.8 lower than the title's.
    EXPECT_DOUBLE_EQ(brand->frame.y + 11 * 0.8, title->frame.y + 17 * 0.8);
    // The bar spans the column, 8 below the title row; the free-space line 4 below the bar.
    const ui::LayoutNode& bar = only(result, "DiskBar");
    EXPECT_TRUE(framesEqual(bar.frame, {124, title->frame.maxY() + 8, 224, 6}));
    const ui::LayoutNode* free = textNode(result, "128 GB free of 494 GB");
    ASSERT_NE(free, nullptr);
    EXPECT_DOUBLE_EQ(free->frame.y, bar.frame.maxY() + 4);
    // The clean link ends the junk row at the column's trailing edge, centred against the line.
    const ui::LayoutNode& link = only(result, "Link");
    EXPECT_EQ(link.url, "vexlamac://clean");
    EXPECT_DOUBLE_EQ(link.frame.maxX(), 348);
    // "Clean" is 5 glyphs of 6 points at 12 pt, and the link adds 20 across and 8 down around it,
    // which makes 50 × 20.
    EXPECT_DOUBLE_EQ(link.frame.width, 5 * 6 + 20);
    EXPECT_DOUBLE_EQ(link.frame.height, 12 + 8);
    const ui::LayoutNode* junk = textNode(result, "4.2 GB of junk to clean");
    ASSERT_NE(junk, nullptr) << result.dumpJSON();
    // The row starts at whichever of the two is taller. Here that is the link, 20 against the
    // line's 12, so the text itself starts 4 lower; taking the minimum keeps the check true
    // whichever one leads.
    EXPECT_DOUBLE_EQ(std::min(junk->frame.y, link.frame.y), free->frame.maxY() + 8);
    EXPECT_DOUBLE_EQ(junk->frame.y + junk->frame.height / 2, link.frame.y + link.frame.height / 2);
}

TEST(WidgetViewLayout, RingLabelIsThreePointThreeLineWidthsAndShrinksWhenItDoesNotFit) {
    struct Case {
        WidgetFamily family;
        std::int64_t score;
        // True when the number at its nominal size is wider than the inset square, which is 64 − 7
        // = 57 across in the small ring and 92 − 9 = 83 in the medium one. "-123456" is 7 glyphs
        // of 11.55, or 80.85, and has to shrink to fit 57; "120" is 3 glyphs of 14.85, or 44.55,
        // and fits 83 as it is.
        bool shrinks;
    };
    // A number is one word: one too wide for the inset square shrinks before it would break.
    const Case cases[] = {
        {WidgetFamily::systemSmall, 92, false},
        {WidgetFamily::systemMedium, 92, false},
        {WidgetFamily::systemSmall, -7, false},
        {WidgetFamily::systemMedium, 120, false},
        {WidgetFamily::systemSmall, -123456, true},
        {WidgetFamily::systemMedium, 12345678, true},
        {WidgetFamily::systemSmall, std::numeric_limits<std::int64_t>::max(), true},
        {WidgetFamily::systemMedium, std::numeric_limits<std::int64_t>::min(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.score));
        const double lineWidth = c.family == WidgetFamily::systemSmall ? 7 : 9;
        const double nominal = lineWidth * 3.3;  // 23.1 and 29.7
        const widgetkit::WidgetRendering rendering = layOut(snapshot(c.score), c.family);
        const ui::LayoutNode& ring = only(rendering.content, "WidgetRing");
        const ui::LayoutNode* label = nullptr;
        // The label is recognised by having its centre inside the ring, not by its words, so that
        // the text it shows can be checked on its own below.
        for (const ui::LayoutNode* node : rendering.content.find("Text")) {
            if (ring.frame.contains(
                    {node->frame.x + node->frame.width / 2, node->frame.y + node->frame.height / 2})) {
                label = node;
            }
        }
        ASSERT_NE(label, nullptr);
        const std::string digits = label->text->text;
        EXPECT_EQ(digits, std::to_string(c.score));
        // Joining the lines shows that breaking a long number neither drops a digit nor adds a
        // hyphen or a space.
        std::string joined;
        for (const std::string& line : label->text->lines) joined += line;
        EXPECT_EQ(joined, digits);
        EXPECT_EQ(label->text->lineCount, static_cast<int>(label->text->lines.size()));
        EXPECT_FALSE(label->text->truncated);
        if (c.shrinks) {
            EXPECT_LT(label->text->fontSize, nominal);
            // The minus sign counts towards the 8. Up to that length a number fits on one line
            // above half size: 8 glyphs in the medium ring need 83 / 118.8, about 0.7 of nominal.
            // The 64-bit extremes do not: 19 glyphs at half size in the small ring take 109.7 of
            // the 57 available, so they wrap and their line count is left open here.
            if (digits.size() <= 8) {
                EXPECT_EQ(label->text->lineCount, 1);
            }
            // Half the nominal size is the floor; below it the label wraps instead of shrinking
            // further.
            EXPECT_GE(label->text->fontSize, nominal / 2);
        } else {
            EXPECT_NEAR(label->text->fontSize, nominal, 1e-9);
            EXPECT_EQ(label->text->lineCount, 1);
        }
        // The label stays inside the inset square.
        const double inset = lineWidth / 2;
        EXPECT_GE(label->frame.x, ring.frame.x + inset - 1e-9);
        EXPECT_LE(label->frame.maxX(), ring.frame.maxX() - inset + 1e-9);
    }
}

TEST(WidgetViewLayout, GradeTitleShrinksToSeventyPerCentThenIsCutShort) {
    // "Excellent" is 9 glyphs: 67.5 wide at 15 pt (small), 76.5 at 17 pt (medium). In a narrower
    // medium widget the title row offers the title what the brand, the two gaps and the spacer's
    // minimum leave of the column (the widget's width less 140).
    struct Case {
        WidgetFamily family;
        double widgetWidth;
        // For the medium family this is the room before the brand is taken off, which happens in
        // the loop because the symbol's width is read from the layout. At 270 wide it is 110, and
        // about 68 once the brand is gone: less than the 76.5 the title wants, but more than the
        // 53.55 it needs at 70 per cent.
        double offered;  // 0: room to spare
        bool truncated;
    };
    const Case cases[] = {
        {WidgetFamily::systemSmall, 170, 0, false},
        {WidgetFamily::systemMedium, 364, 0, false},
        {WidgetFamily::systemSmall, 32 + 64, 64, false},  // the 64-point ring keeps the column that wide
        {WidgetFamily::systemMedium, 270, 130 - 16 - 4, false},
        {WidgetFamily::systemMedium, 250, 110 - 16 - 4, true},  // 49 less the brand < 0.7 × 76.5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.widgetWidth);
        const double nominal = c.family == WidgetFamily::systemSmall ? 15 : 17;
        const double idealWidth = 9 * nominal / 2;
        const ui::LayoutResult result = layOutAt(snapshot(), c.family, {c.widgetWidth, 170});
        const ui::LayoutNode* title = nullptr;
        for (const ui::LayoutNode* node : result.find("Text")) {
            // The text field keeps the whole title even when the drawn line is cut, so the prefix
            // finds the node in every case.
            if (node->text && node->text->text.starts_with("Ex")) title = node;
        }
        ASSERT_NE(title, nullptr) << result.dumpJSON();
        EXPECT_EQ(title->text->lineCount, 1);
        EXPECT_EQ(title->text->truncated, c.truncated);
        // The brand: the symbol, 4 points, "Vexla" at 11 pt.
        const double offered = c.family == WidgetFamily::systemSmall
                                   ? c.offered
                                   : c.offered - (only(result, "Image").frame.width + 4 + 5 * 5.5);
        if (c.offered == 0) {
            EXPECT_DOUBLE_EQ(title->text->fontSize, nominal);
        } else if (c.truncated) {
            EXPECT_DOUBLE_EQ(title->text->fontSize, nominal * 0.7);
            // Cutting short affects only the laid-out lines: the ellipsis appears there while the
            // text stays complete.
            EXPECT_EQ(title->text->text, "Excellent");
            ASSERT_EQ(title->text->lines.size(), 1U);
            EXPECT_TRUE(title->text->lines[0].ends_with("…")) << title->text->lines[0];
        } else {
            // Shrunk just enough, to within the search's half per cent.
            EXPECT_LE(title->text->fontSize, nominal * offered / idealWidth + 1e-9);
            // In the small widget at 96 wide the exact fit is 15 × 64 / 67.5, about 14.22 pt, so
            // any size from about 14.08 up to that passes. The upper bound is the strict one,
            // since a larger font would overflow.
            EXPECT_GE(title->text->fontSize, nominal * offered / idealWidth * 0.99);
            EXPECT_EQ(title->text->text, "Excellent");
        }
    }
}

TEST(WidgetViewLayout, JunkLineAndCleanLinkFollowTheJunkState) {
    struct Case {
        // Absent means that no junk figure is known and gets an invitation to look; zero and
        // negative values are known figures and read as no junk. Only a value above zero brings
        // the link.
        std::optional<std::int64_t> safeJunk;
        std::string line;
        bool link;
    };
    const Case cases[] = {
        {std::nullopt, "Open Vexla to look for junk", false},
        {0, "No junk right now", false},
        {-1, "No junk right now", false},
        {std::numeric_limits<std::int64_t>::min(), "No junk right now", false},
        {1, "1 byte of junk to clean", true},
        {4'200'000'000, "4.2 GB of junk to clean", true},
        {std::numeric_limits<std::int64_t>::max(), "9.22 EB of junk to clean", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.safeJunk ? std::to_string(*c.safeJunk) : "absent");
        const widgetkit::WidgetRendering rendering =
            layOut(snapshot(92, c.safeJunk), WidgetFamily::systemMedium);
        const ui::LayoutNode* line = textNode(rendering.content, c.line);
        ASSERT_NE(line, nullptr) << rendering.content.dumpJSON();
        // Even the longest wordings fit on one line here. With the link present the text has 224 −
        // 50 − 20 = 154, and the "9.22 EB" line is 24 glyphs, or 144. The 27-glyph invitation
        // needs 162, but it has no link beside it.
        EXPECT_EQ(line->text->lineCount, 1);
        EXPECT_FALSE(line->text->truncated);
        EXPECT_DOUBLE_EQ(line->text->fontSize, 12);
        const std::vector<const ui::LayoutNode*> links = rendering.content.find("Link");
        ASSERT_EQ(links.size(), c.link ? 1U : 0U);
        if (c.link) {
            EXPECT_EQ(links.front()->url, "vexlamac://clean");
            EXPECT_NE(textNode(rendering.content, "Clean"), nullptr);
        }
    }
}

TEST(WidgetViewLayout, LongJunkLineWrapsOntoASecondLineAndNoFurther) {
    // The junk line gets the column (the widget's width less 140) less the gaps, the link and the
    // spacer's minimum: 90 at 300 wide, room for 15 glyphs; 60 at 270 wide, room for 10.
    struct Case {
        double widgetWidth;
        std::vector<std::string> lines;
        bool truncated;
    };
    // Lines break at spaces. With 15 glyphs, "4.2 GB of junk" takes 14 and " to" would make 17.
    // With 10, "4.2 GB of" takes 9, and the remaining "junk to clean" is 13 glyphs, so the second
    // line keeps 9 of them and the ellipsis.
    const Case cases[] = {
        {300, {"4.2 GB of junk", "to clean"}, false},
        {270, {"4.2 GB of", "junk to c…"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.widgetWidth);
        const ui::LayoutResult result =
            layOutAt(snapshot(), WidgetFamily::systemMedium, {c.widgetWidth, 170});
        const ui::LayoutNode* line = textNode(result, "4.2 GB of junk to clean");
        ASSERT_NE(line, nullptr) << result.dumpJSON();
        EXPECT_EQ(line->text->lines, c.lines);
        EXPECT_EQ(line->text->lineCount, 2);
        EXPECT_EQ(line->text->truncated, c.truncated);
        EXPECT_DOUBLE_EQ(line->frame.height, 24);  // never clipped: the row grows to two lines
        const ui::LayoutNode& link = only(result, "Link");
        // 12 is half of the two-line height. The text is now taller than the 20-point link, so the
        // link is the one centred, 2 points below the row's top.
        EXPECT_DOUBLE_EQ(line->frame.y + 12, link.frame.y + link.frame.height / 2);
    }
}

TEST(WidgetViewLayout, FreeSpaceTextsAtBothSizes) {
    struct Case {
        std::int64_t diskTotal;
        std::int64_t diskFree;
        std::string small;
        std::string medium;
    };
    // Units step by 1000, so 999 stays in bytes and 1'000 becomes 1 KB. Zero is spelled out as
    // "Zero KB", and negative amounts are shown with their sign, not clamped.
    const Case cases[] = {
        {494'000'000'000, 128'000'000'000, "128 GB free", "128 GB free of 494 GB"},
        {494'000'000'000, 0, "Zero KB free", "Zero KB free of 494 GB"},
        {0, 0, "Zero KB free", "Zero KB free of Zero KB"},
        {1'000, 999, "999 bytes free", "999 bytes free of 1 KB"},
        {-5, -1'500'000, "-1.5 MB free", "-1.5 MB free of -5 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.small);
        const WidgetSnapshot shown = snapshot(92, 1, c.diskTotal, c.diskFree);
        EXPECT_NE(textNode(layOut(shown, WidgetFamily::systemSmall).content, c.small), nullptr);
        // The rendering is kept in a local because the node is read after the lookup. In the small
        // check above a temporary is enough, as the pointer is only compared with null within the
        // same expression.
        const widgetkit::WidgetRendering rendering = layOut(shown, WidgetFamily::systemMedium);
        const ui::LayoutNode* medium = textNode(rendering.content, c.medium);
        ASSERT_NE(medium, nullptr);
        EXPECT_DOUBLE_EQ(medium->text->fontSize, 12);
    }
}

TEST(WidgetViewLayout, FreeSpaceLineIsCutShortNeverShrunk) {
    const WidgetSnapshot shown = snapshot(92, 1, 494'000'000'000, 128'000'000'000);
    // The content is 50 wide and the line needs 11 × 6 = 66, more than even the ring's 64. Keeping
    // 12 pt while being truncated shows that this line, unlike the title, has no smaller size to
    // fall back on.
    const ui::LayoutResult result = layOutAt(shown, WidgetFamily::systemSmall, {32 + 50, 170});
    const ui::LayoutNode* free = nullptr;
    for (const ui::LayoutNode* node : result.find("Text")) {
        if (node->text && node->text->text.starts_with("128")) free = node;
    }
    ASSERT_NE(free, nullptr) << result.dumpJSON();
    EXPECT_DOUBLE_EQ(free->text->fontSize, 12);
    EXPECT_EQ(free->text->lineCount, 1);
    EXPECT_TRUE(free->text->truncated);
}

TEST(WidgetViewLayout, DiskBarFillIsTheUsedShareWithASixPointDotAtLeast) {
    struct Case {
        std::int64_t diskTotal;
        std::int64_t diskFree;
        double fillWidth;
    };
    // The fill is 224 × (total − free) / total, raised to 6 when it is smaller. The total has to
    // be tested before dividing: −1'000 with 10 free would give −1'010 / −1'000 = 1.01, a full bar
    // where the dot is expected, and a zero total has no share at all.
    const Case cases[] = {
        {1'000, 250, 224 * 0.75},
        {1'000, 0, 224},    // a full disk fills the whole track
        {0, 0, 6},          // no total: the dot alone
        {-1'000, 10, 6},    // a negative total likewise
        {1'000, 2'000, 6},  // more free than total: negative share, the dot
        {1'000, 1'000, 6},  // an empty disk: the dot
        {1'000'000, 999'999, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.diskTotal) + " " + std::to_string(c.diskFree));
        const widgetkit::WidgetRendering rendering =
            layOut(snapshot(92, 1, c.diskTotal, c.diskFree), WidgetFamily::systemMedium);
        const ui::LayoutNode& bar = only(rendering.content, "DiskBar");
        std::vector<const ui::LayoutNode*> capsules;
        for (const ui::LayoutNode* node : rendering.content.find("Capsule")) {
            // Both of the bar's capsules start at its top-left corner, so testing that corner is
            // enough to leave out any capsule elsewhere in the widget.
            if (bar.frame.contains({node->frame.x, node->frame.y})) capsules.push_back(node);
        }
        // The count has to hold before the list is indexed. The indices rely on tree order, with
        // the track first and the fill over it.
        ASSERT_EQ(capsules.size(), 2U) << rendering.content.dumpJSON();
        EXPECT_TRUE(framesEqual(capsules[0]->frame, bar.frame));  // the track
        EXPECT_TRUE(framesEqual(capsules[1]->frame, {bar.frame.x, bar.frame.y, c.fillWidth, 6}));
    }
}

TEST(WidgetViewLayout, EmptyStateHasTheBrandAtTheTopAndTheMessageAtTheBottomAtBothSizes) {
    for (const WidgetFamily family : {WidgetFamily::systemSmall, WidgetFamily::systemMedium}) {
        SCOPED_TRACE(std::string(widgetkit::name(family)));
        const widgetkit::WidgetRendering rendering = layOut(std::nullopt, family);
        const ui::LayoutResult& result = rendering.content;
        EXPECT_DOUBLE_EQ(textNode(result, "Vexla")->frame.y, 16);
        const std::vector<const ui::LayoutNode*> all = result.find("Text");
        ASSERT_EQ(all.size(), 2U) << result.dumpJSON();
        // Tree order puts the brand's text first and the message second; the count above
        // guarantees that both exist.
        const ui::LayoutNode& message = *all[1];
        EXPECT_DOUBLE_EQ(message.frame.x, 16);
        // 154 is the bottom of the content area, 170 − 16.
        EXPECT_DOUBLE_EQ(message.frame.maxY(), 154);
        EXPECT_DOUBLE_EQ(message.text->fontSize, 16);
        EXPECT_FALSE(message.text->truncated);
        // At 16 pt a glyph is 8 wide, so the small content of 138 holds 17 glyphs a line and the
        // medium content of 332 holds 41.
        EXPECT_EQ(message.text->lineCount, family == WidgetFamily::systemSmall ? 3 : 1);
        EXPECT_TRUE(result.find("WidgetRing").empty());
        EXPECT_TRUE(result.find("Link").empty());
        EXPECT_EQ(widgetkit::widgetURL(result), "vexlamac://open/health");
    }
}

TEST(WidgetViewLayout, EmptyStateMessageWrapsOntoMoreLinesInANarrowWidgetAndIsNeverCut) {
    const ui::LayoutResult result = layOutAt(std::nullopt, WidgetFamily::systemSmall, {32 + 60, 170});
    const std::vector<const ui::LayoutNode*> all = result.find("Text");
    ASSERT_EQ(all.size(), 2U);
    // Only 7 glyphs fit across 60 points, so the message needs at least 5 lines, and it must get
    // them without shrinking or an ellipsis.
    EXPECT_GE(all[1]->text->lineCount, 5);
    EXPECT_FALSE(all[1]->text->truncated);
    EXPECT_DOUBLE_EQ(all[1]->text->fontSize, 16);
    for (const std::string& line : all[1]->text->lines) EXPECT_EQ(line.find("…"), std::string::npos) << line;
}

TEST(WidgetViewLayout, EveryFamilyButSmallGetsTheMediumLayout) {
    // The large family stands in for those other than small and medium. The container and the view
    // are each told the family, and the two have to agree. The measurer ends with the lambda, so
    // only the finished layout is read afterwards.
    const widgetkit::WidgetRendering large = [] {
        const ui::FixedWidthTextMeasurer measurer;
        return testing::container(WidgetFamily::systemLarge)
            .render(VexlaWidgetView(snapshot(), WidgetFamily::systemLarge), measurer);
    }();
    EXPECT_EQ(large.content.find("DiskBar").size(), 1U);
    EXPECT_NE(textNode(large.content, "128 GB free of 494 GB"), nullptr);
    EXPECT_TRUE(layOut(snapshot(), WidgetFamily::systemSmall).content.find("DiskBar").empty());
}

TEST(WidgetViewLayout, ClicksOpenTheCleanLinkOnItAndTheHealthPageEverywhereElse) {
    const widgetkit::WidgetRendering withJunk = layOut(snapshot(), WidgetFamily::systemMedium);
    const ui::Rect link = only(withJunk.content, "Link").frame;
    const ui::Point onLink{link.x + link.width / 2, link.y + link.height / 2};
    EXPECT_EQ(withJunk.urlAt(onLink), "vexlamac://clean");
    // One point in from the corner still counts: the link answers over its whole frame, not just
    // on its word.
    EXPECT_EQ(withJunk.urlAt({link.x + 1, link.y + 1}), "vexlamac://clean");
    // In turn: the ring's centre (16 + 46, 39 + 46), just before the link's leading edge at its
    // own height, the widget's first corner, its last point inside 364 × 170, and the upper part
    // of the column.
    for (const ui::Point elsewhere : {ui::Point{62, 85}, ui::Point{link.x - 2, onLink.y}, ui::Point{1, 1},
                                      ui::Point{363, 169}, ui::Point{200, 50}}) {
        EXPECT_EQ(withJunk.urlAt(elsewhere), "vexlamac://open/health") << elsewhere.x << "," << elsewhere.y;
    }
    // The trailing edge is exclusive: x = 363 is still the widget, while x = 364 is outside it and
    // has no URL.
    EXPECT_EQ(withJunk.urlAt({364, 10}), std::nullopt);

    // Without junk the same spot is the widget's own.
    const widgetkit::WidgetRendering noJunk = layOut(snapshot(92, 0), WidgetFamily::systemMedium);
    EXPECT_EQ(noJunk.urlAt(onLink), "vexlamac://open/health");
    for (const WidgetFamily family : {WidgetFamily::systemSmall, WidgetFamily::systemMedium}) {
        // (85, 85) is the centre of the small widget and simply a point inside the medium one;
        // without a snapshot there is no link to take the click.
        EXPECT_EQ(layOut(std::nullopt, family).urlAt({85, 85}), "vexlamac://open/health");
    }
}

}  // namespace
}  // namespace vexla
