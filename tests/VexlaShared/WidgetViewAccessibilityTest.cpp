// The widget as a screen reader meets it, in every state of the gallery's cases at both sizes: the
// elements' roles and labels in reading order, their frames inside the widget, the link's action,
// and the container named by the host with the widget URL. Nothing in the views declares any of it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "Support/SnapshotTestSupport.h"
#include "UI/Accessibility.h"
#include "WidgetKit/Host/Gallery/GalleryCases.h"
#include "WidgetViewTestSupport.h"

namespace vexla {
namespace {

using widgetkit::WidgetFamily;

// "role label", and a button's URL after it.
std::vector<std::string> said(const ui::AccessibilityElement& root) {
    // Only the root's direct children are listed, in the order the tree holds them, so the
    // comparison in the test checks reading order as well as content. The root's own label and URL
    // are left out and checked separately.
    std::vector<std::string> out;
    for (const ui::AccessibilityElement& element : root.children) {
        // A missing label becomes an empty string, so the element still takes up a line, such as
        // "staticText " with nothing after the space, and the comparison fails visibly instead of
        // skipping it.
        std::string line =
            std::string(ui::accessibilityRoleName(element.role)) + " " + element.label.value_or("");
        if (element.url) line += " -> " + *element.url;
        out.push_back(line);
    }
    return out;
}

// What each state reads, small then medium. Cases at score 87 show "Good"; all but the byte-count
// cases show 312.4 GB free of 994.66 GB and 6.38 GB of junk.
struct Expected {
    std::vector<std::string> small;
    std::vector<std::string> medium;
};

// The small widget reads its name first, then the score, the title and the free space. It shows
// neither the disk's total nor the junk, so those cases differ only in the medium list.
std::vector<std::string> small(const std::string& score, const std::string& title, const std::string& free) {
    return {"staticText Vexla", "staticText " + score, "staticText " + title, "staticText " + free + " free"};
}

// Here the score and title come before the name, unlike in the small list. The disk and junk texts
// are passed whole because their wording changes with the state, not just their numbers.
std::vector<std::string> medium(const std::string& score, const std::string& title, const std::string& disk,
                                const std::string& junk, bool clean) {
    std::vector<std::string> lines{"staticText " + score, "staticText " + title, "staticText Vexla",
                                   "staticText " + disk, "staticText " + junk};
    // The button is the last element read. It is expected only where the junk text gives an amount
    // to clean; rows with junk absent, zero or negative pass false.
    if (clean) lines.emplace_back("button Clean -> vexlamac://clean");
    return lines;
}

// Keyed by the gallery case's id. A case added to the gallery JSON needs a row here, or the test
// stops at its size check.
const std::map<std::string, Expected>& expectedByCase() {
    const std::string disk = "312.4 GB free of 994.66 GB";
    const std::string junk = "6.38 GB of junk to clean";
    // Built on the first call and shared afterwards, so the returned reference and the iterators
    // taken from it stay valid across calls. The score rows sit on both sides of each change of
    // title: 90 and 89, 75 and 74, 50 and 49.
    static const std::map<std::string, Expected> table{
        {"empty",
         {{"staticText Vexla", "staticText Open Vexla to check your Mac's health."},
          {"staticText Vexla", "staticText Open Vexla to check your Mac's health."}}},
        {"score-100", {small("100", "Excellent", "312.4 GB"), medium("100", "Excellent", disk, junk, true)}},
        {"score-90", {small("90", "Excellent", "312.4 GB"), medium("90", "Excellent", disk, junk, true)}},
        {"score-89", {small("89", "Good", "312.4 GB"), medium("89", "Good", disk, junk, true)}},
        {"score-75", {small("75", "Good", "312.4 GB"), medium("75", "Good", disk, junk, true)}},
        {"score-74",
         {small("74", "Needs a tune-up", "312.4 GB"), medium("74", "Needs a tune-up", disk, junk, true)}},
        {"score-50",
         {small("50", "Needs a tune-up", "312.4 GB"), medium("50", "Needs a tune-up", disk, junk, true)}},
        {"score-49",
         {small("49", "Needs attention", "312.4 GB"), medium("49", "Needs attention", disk, junk, true)}},
        {"score-0",
         {small("0", "Needs attention", "312.4 GB"), medium("0", "Needs attention", disk, junk, true)}},
        {"junk-absent",
         {small("87", "Good", "312.4 GB"), medium("87", "Good", disk, "Open Vexla to look for junk", false)}},
        {"junk-zero",
         {small("87", "Good", "312.4 GB"), medium("87", "Good", disk, "No junk right now", false)}},
        {"junk-positive",
         {small("87", "Good", "312.4 GB"), medium("87", "Good", disk, "45 GB of junk to clean", true)}},
        {"bytes-zero",
         {small("87", "Good", "Zero KB"),
          medium("87", "Good", "Zero KB free of Zero KB", "No junk right now", false)}},
        {"bytes-one",
         {small("87", "Good", "1 byte"),
          medium("87", "Good", "1 byte free of 1 byte", "1 byte of junk to clean", true)}},
        {"bytes-largest",
         {small("87", "Good", "9.22 EB"),
          medium("87", "Good", "9.22 EB free of 9.22 EB", "9.22 EB of junk to clean", true)}},
        {"bytes-negative",
         {small("87", "Good", "-1 byte"),
          medium("87", "Good", "-1 byte free of -1 byte", "No junk right now", false)}},
        {"disk-full",
         {small("87", "Good", "Zero KB"), medium("87", "Good", "Zero KB free of 994.66 GB", junk, true)}},
        {"disk-free-above-total",
         {small("87", "Good", "500 GB"), medium("87", "Good", "500 GB free of 250 GB", junk, true)}},
    };
    return table;
}

// Reads the gallery's own JSON from the source tree, so the test covers the same cases as the
// gallery. If parsing gives something other than a list, the failure is recorded and an empty
// vector returned, which the caller's size check then turns into a stop.
std::vector<widgetkit::GalleryCase> galleryCases() {
    std::ifstream in(VEXLA_SOURCE_DIR "/VexlaWidget/VexlaWidget.gallery.json");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto cases = widgetkit::galleryCasesFrom(text);
    // This points into the local variant, so the list has to be copied out by the return below.
    auto* list = std::get_if<std::vector<widgetkit::GalleryCase>>(&cases);
    EXPECT_NE(list, nullptr);
    return list != nullptr ? *list : std::vector<widgetkit::GalleryCase>{};
}

// Walks the whole subtree but compares each frame with the widget's bounds, not with its parent's.
// The element passed in is not checked itself.
void expectInside(const ui::AccessibilityElement& element, const ui::Rect& widget) {
    for (const ui::AccessibilityElement& child : element.children) {
        const ui::Rect& frame = child.frame;
        // Touching an edge counts as inside, while an empty frame fails even when it lies within
        // the widget. No rounding tolerance is allowed.
        EXPECT_TRUE(frame.width > 0 && frame.height > 0 && frame.minX() >= widget.minX() &&
                    frame.minY() >= widget.minY() && frame.maxX() <= widget.maxX() &&
                    frame.maxY() <= widget.maxY())
            << child.label.value_or("") << " at [" << frame.x << " " << frame.y << " " << frame.width << " "
            << frame.height << "]";
        expectInside(child, widget);
    }
}

TEST(WidgetViewAccessibility, EveryGalleryStateReadsItsTextsAndTheCleanLinkInOrder) {
    const std::vector<widgetkit::GalleryCase> cases = galleryCases();
    // Together with the lookup below this matches both sides: every case must find its row, and
    // with distinct ids and equal counts no row is left without a case.
    ASSERT_EQ(cases.size(), expectedByCase().size()) << "a case without a row in the table";
    for (const widgetkit::GalleryCase& galleryCase : cases) {
        SCOPED_TRACE(galleryCase.id);
        const auto expected = expectedByCase().find(galleryCase.id);
        ASSERT_NE(expected, expectedByCase().end());
        // Stays empty for a case without a record, which is how the state with no snapshot is laid
        // out. A record that fails to decode must stop the test, or it would be laid out as that
        // same empty state.
        std::optional<WidgetSnapshot> shown;
        if (galleryCase.record) {
            shown = snapshot_test::decode(*galleryCase.record);
            ASSERT_TRUE(shown);
        }
        for (const WidgetFamily family : {WidgetFamily::systemSmall, WidgetFamily::systemMedium}) {
            const widgetkit::WidgetRendering rendering = testing::layOut(shown, family);
            const ui::AccessibilityElement tree =
                widgetkit::accessibilityTree(rendering.content, "Mac Health");
            EXPECT_EQ(said(tree),
                      family == WidgetFamily::systemSmall ? expected->second.small : expected->second.medium);

            // The whole widget, named by its host, opening the widget URL.
            const ui::Rect widget{0, 0, rendering.size.width, rendering.size.height};
            EXPECT_EQ(tree.role, ui::AccessibilityRole::container);
            EXPECT_EQ(tree.label, "Mac Health");
            EXPECT_EQ(tree.url, "vexlamac://open/health");
            EXPECT_EQ(tree.frame, widget);
            expectInside(tree, widget);
            // The button covers what a click on Clean opens; each text stands where it is drawn.
            for (const ui::AccessibilityElement& element : tree.children) {
                if (element.role == ui::AccessibilityRole::button) {
                    // Guards the index below and ties the one button to the one link in the
                    // layout.
                    ASSERT_EQ(rendering.content.links.size(), 1U);
                    EXPECT_EQ(element.frame, rendering.content.links[0].rect);
                    // Asks for the URL at the button's centre: a frame at x 10 with width 40 is
                    // probed at x 30. The click must lead to the link's URL and not to the
                    // widget's.
                    EXPECT_EQ(rendering.urlAt({element.frame.x + element.frame.width / 2,
                                               element.frame.y + element.frame.height / 2}),
                              element.url);
                } else {
                    // The drawn text is looked up by the spoken label, so this also requires the
                    // two wordings to agree.
                    const ui::LayoutNode* node = testing::textNode(rendering.content, *element.label);
                    ASSERT_NE(node, nullptr) << *element.label;
                    // Text frames are compared within 1e-9, whereas the button's frame above must
                    // equal the link's rectangle exactly.
                    EXPECT_TRUE(testing::framesEqual(element.frame, node->frame, 1e-9));
                }
            }
        }
    }
}

// The symbols, the ring's strokes, the disk bar and the link's capsule are drawn for the eye only;
// the layout dump says so of each, and names every element as the tree does.
TEST(WidgetViewAccessibility, DecorationIsHiddenAndTheDumpNamesEachElement) {
    const widgetkit::WidgetRendering rendering =
        testing::layOut(testing::snapshot(), WidgetFamily::systemMedium);
    const ui::LayoutResult& content = rendering.content;
    std::size_t decorations = 0;
    for (const char* type : {"Image", "Circle", "Capsule"}) {
        for (const ui::LayoutNode* node : content.find(type)) {
            ++decorations;
            // A node with no accessibility value fails here: decoration has to be marked hidden
            // explicitly, not merely left unset.
            ASSERT_TRUE(node->accessibility) << type;
            EXPECT_TRUE(std::holds_alternative<ui::AccessibilityHidden>(*node->accessibility)) << type;
        }
    }
    // Without the count, the loop would pass if the search found no nodes at all.
    EXPECT_EQ(decorations, 6U);  // sparkles; the ring's track and arc; the bar's track and fill; the capsule
    const std::string dump = rendering.dumpJSON();
    EXPECT_NE(dump.find("\"role\": \"button\",\n"), std::string::npos);
    std::vector<std::string> labels;
    for (const char* type : {"Text", "Link"}) {
        for (const ui::LayoutNode* node : content.find(type)) {
            // Skips the text inside the link, which carries no value of its own. Were it listed,
            // "Clean" would appear twice.
            if (!node->accessibility) continue;
            // Null when the node is marked hidden, so a text or link hidden by mistake fails the
            // next line.
            const auto* exposed = std::get_if<ui::AccessibilityExposed>(&*node->accessibility);
            ASSERT_NE(exposed, nullptr);
            labels.push_back(exposed->label.value_or(""));
        }
    }
    // Every text but the link's own, which labels the link.
    EXPECT_EQ(labels, (std::vector<std::string>{"92", "Excellent", "Vexla", "128 GB free of 494 GB",
                                                "4.2 GB of junk to clean", "Clean"}));
    // Labels were gathered by type, texts before links. That equals the tree's reading order only
    // because the link is read last.
    EXPECT_EQ(ui::accessibilityLabels(content.accessibility), labels);
}

}  // namespace
}  // namespace vexla
