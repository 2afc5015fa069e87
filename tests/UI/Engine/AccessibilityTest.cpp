// What a screen reader meets in laid-out views: the elements, their order, labels and frames as
// drawn, what the dump says of each node, and the tree's text form.

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "Support/LayoutTestSupport.h"
#include "UI/Accessibility.h"

namespace ui {
namespace {

using namespace ui::testing;

// The fields go by position: role, label, frame, URL, children. A text has neither URL nor
// children.
AccessibilityElement staticText(std::string label, Rect frame) {
    return {AccessibilityRole::staticText, std::move(label), frame, std::nullopt, {}};
}

AccessibilityElement button(std::string label, std::string url, Rect frame,
                            std::vector<AccessibilityElement> children = {}) {
    return {AccessibilityRole::button, std::move(label), frame, std::move(url), std::move(children)};
}

// Starts without a label or URL; tests that need them set them afterwards.
AccessibilityElement container(Rect frame, std::vector<AccessibilityElement> children) {
    return {AccessibilityRole::container, std::nullopt, frame, std::nullopt, std::move(children)};
}

// Fills the whole proposed size and pins the view to its top left corner, so expected frames can
// be counted from (0, 0) instead of from a centred position.
const AnyView topLeading(const AnyView& view) {
    return view.frame(
        FrameOptions{.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading});
}

// At 20 pt with the fixed-width measurer every glyph is 10 wide and every line 20 high.
TEST(Accessibility, TextsAndLinksAsDrawnInTheViewTreesOrderDecorationHidden) {
    // With no spacing the rows start at y = 0, 20, 40, 60, 80, 110, 130, 150 and 170; the link's
    // row is 30 high, 20 of text and 5 of padding on either side. Opacity, offset and rotation
    // leave these places alone: "Faded" still takes its 20 points, and "Moved", laid out at (0,
    // 130), is read at (100, 140).
    const AnyView view = topLeading(VStack(
        HorizontalAlignment::leading, 0,
        {HStack(VerticalAlignment::center, 0, {Image(systemName("sparkles")), Text(verbatim("Title"))}),
         Text(verbatim("")), Text(verbatim(" \u00a0\n")),  // nothing to read
         HStack(VerticalAlignment::top, 0,
                {Text(verbatim("Left")), Circle().frame(20, 20), Text(verbatim("Right"))}),
         Link(URL("app://go"), Text(verbatim("Go")).padding(5).background(Capsule().fill(Color::white()))),
         Text(verbatim("Faded")).opacity(0),       // not drawn, not read
         Text(verbatim("Moved")).offset(100, 10),  // read where it is drawn
         Text(verbatim("Gone")).offset(1000, 0),   // drawn outside the widget
         Text(verbatim("Turned")).rotationEffect(Angle::degrees(90))}));
    const LayoutResult result = layOut(view.font(points(20)), {300, 300});

    const AccessibilityElement expected = container(
        {0, 0, 300, 300},
        {staticText("Title", {17.5, 0, 50, 20}),  // after the symbol
                                                  // The blank texts take their 40 points all the same.
         staticText("Left", {0, 60, 40, 20}), staticText("Right", {60, 60, 50, 20}),
         button("Go", "app://go", {0, 80, 30, 30}), staticText("Moved", {100, 140, 50, 20}),
         // Turned a quarter about its centre (30, 180): 20 wide and 60 high.
         staticText("Turned", {20, 150, 20, 60})});
    // Compared as text, which shows a difference readably and rounds the frames to two decimals,
    // so tiny errors from the rotation do not count.
    EXPECT_EQ(accessibilityLines(result.accessibility), accessibilityLines(expected));

    // The dump says the same of each node: elements with their role and label, decoration hidden,
    // the text inside the link only its label, the root the container.
    const auto exposed = [](const LayoutNode& node) {
        // Null both for a node that is hidden and for one with no accessibility value at all. The
        // pointer leads into the node, so it is good only while the layout result lives.
        return node.accessibility ? std::get_if<AccessibilityExposed>(&*node.accessibility) : nullptr;
    };
    // Needs a value that says hidden; a node without a value does not pass.
    const auto hidden = [](const LayoutNode& node) {
        return node.accessibility && std::holds_alternative<AccessibilityHidden>(*node.accessibility);
    };
    EXPECT_EQ(result.root.accessibility,
              NodeAccessibility(AccessibilityExposed{AccessibilityRole::container, {}}));
    EXPECT_TRUE(hidden(only(result, "Image")));
    EXPECT_TRUE(hidden(only(result, "Circle")));
    EXPECT_TRUE(hidden(only(result, "Capsule")));
    EXPECT_EQ(only(result, "Link").accessibility,
              NodeAccessibility(AccessibilityExposed{AccessibilityRole::button, "Go"}));
    // This finds the link's "Go" too. It is expected to be unexposed, like the blank, faded and
    // moved-away texts, because the button already speaks it.
    for (const LayoutNode* text : result.find("Text")) {
        const std::string& shown = text->text->text;
        const bool read =
            shown == "Title" || shown == "Left" || shown == "Right" || shown == "Moved" || shown == "Turned";
        // An assertion that ends the test, since the label check below dereferences the pointer.
        ASSERT_EQ(exposed(*text) != nullptr, read) << shown;
        if (read) {
            EXPECT_EQ(exposed(*text)->label, shown);
        }
    }
    // A stack that only arranges its children is neither exposed nor hidden: it carries no value.
    EXPECT_FALSE(only(result, "VStack").accessibility.has_value());
}

TEST(Accessibility, ALinkIsLabelledByAllItsTextsAndKeepsTheLinksInsideIt) {
    // The three links cover a label made of two texts, a link with no text, and a link within a
    // link.
    const AnyView twoTexts =
        Link(URL("app://clean"),
             HStack(VerticalAlignment::center, 10,
                    {Image(systemName("sparkles")), Text(verbatim("Clean")), Text(verbatim("now"))}));
    const AnyView symbolOnly = Link(URL("app://open"), Image(systemName("sparkles")));
    const AnyView outer =
        Link(URL("app://outer"),
             VStack(HorizontalAlignment::leading, 0,
                    {Text(verbatim("Outer")), Link(URL("app://inner"), Text(verbatim("Inner")))}));
    const LayoutResult result = layOut(
        topLeading(VStack(HorizontalAlignment::leading, 0, {twoTexts, symbolOnly, outer})).font(points(20)),
        {300, 300});
    // Ends the test on a wrong count, before the children are indexed.
    ASSERT_EQ(result.accessibility.children.size(), 3U);
    const AccessibilityElement& first = result.accessibility.children[0];
    EXPECT_EQ(first.role, AccessibilityRole::button);
    // The texts are joined by a space, and the symbol adds nothing. They live on only in the
    // label, so the button has no children.
    EXPECT_EQ(first.label, "Clean now");
    EXPECT_EQ(first.url, "app://clean");
    EXPECT_EQ(first.frame, result.links[0].rect);
    EXPECT_TRUE(first.children.empty());
    // With no text to say, a reader says where it goes.
    EXPECT_EQ(result.accessibility.children[1].label, "app://open");
    // Not "Outer Inner": the inner link's text belongs to the inner button, which stays reachable
    // as a child.
    EXPECT_EQ(result.accessibility.children[2].label, "Outer");
    ASSERT_EQ(result.accessibility.children[2].children.size(), 1U);
    EXPECT_EQ(result.accessibility.children[2].children[0].label, "Inner");
    EXPECT_EQ(result.accessibility.children[2].children[0].url, "app://inner");
}

// The text has 19 characters, so it is 190 wide and 20 high, and fixedSize keeps it on one line.
// Offset by (-20, -10) it spans x from -20 to 170 and y from -10 to 10; cut to the 100 by 50
// widget, that leaves 100 by 10 at the origin.
TEST(Accessibility, FramesAreKeptInsideTheWidget) {
    // Wider than the widget, and half above it.
    const LayoutResult result =
        layOut(topLeading(Text(verbatim("A long line of text")).fixedSize(true, true).offset(-20, -10))
                   .font(points(20)),
               {100, 50});
    ASSERT_EQ(result.accessibility.children.size(), 1U);
    EXPECT_EQ(result.accessibility.children[0].frame, (Rect{0, 0, 100, 10}));
    // In a widget of no size nothing is left of the text's frame, so the element is dropped, not
    // kept with an empty frame.
    EXPECT_EQ(layOut(Text(verbatim("x")), {0, 0}).accessibility.children.size(), 0U);
}

TEST(Accessibility, LinesNameEachElementOnALineOfItsOwn) {
    // The label holds a quote, a backslash, a newline, a tab and an escape character, each of
    // which must come out escaped so that an element stays on one line. The frame tries the number
    // format: 1/3 gives 0.33, 12.345 gives 12.35, and both -0.0 and 1e-9 give a plain 0.
    AccessibilityElement root = container(
        {0, 0, 364.0, 170},
        {staticText("He said \"hi\\\"\nthen\tleft\x1b", {1.0 / 3, -0.0, 12.345, 1e-9}),
         button("Clean", "vexlamac://clean", {280.5, 120, 46, 20}, {staticText("inner", {1, 2, 3, 4})})});
    root.label = "Mac Health";
    root.url = "vexlamac://open/health";
    // Each level of depth indents by two spaces, and the label and URL stand between the role and
    // the frame.
    EXPECT_EQ(accessibilityLines(root),
              (std::vector<std::string>{
                  "container \"Mac Health\" vexlamac://open/health [0 0 364 170]",
                  "  staticText \"He said \\\"hi\\\\\\\"\\nthen\\tleft\\u{1b}\" [0.33 0 12.35 0]",
                  "  button \"Clean\" vexlamac://clean [280.5 120 46 20]",
                  "    staticText \"inner\" [1 2 3 4]",
              }));
    // An unnamed container says only what it is.
    EXPECT_EQ(accessibilityLines(container({0, 0, 10, 10}, {})),
              (std::vector<std::string>{"container [0 0 10 10]"}));
}

TEST(Accessibility, DocumentTextNamesTheWholeAndListsItsLabelsInReadingOrder) {
    // The frames are left at zero, as the document text is made from labels alone.
    AccessibilityElement root =
        container({0, 0, 10, 10}, {staticText("90", {}), staticText("Excellent", {}),
                                   button("Clean", "app://clean", {}, {staticText("inner", {})})});
    // Without a label on the root the first label found names the document, and it still stays in
    // the list. A button's own label comes before those of its children.
    EXPECT_EQ(documentText(root), (DocumentText{"90", "90\nExcellent\nClean\ninner"}));
    root.label = "Mac Health";
    EXPECT_EQ(documentText(root), (DocumentText{"Mac Health", "90\nExcellent\nClean\ninner"}));
    // The root's own label is left out here: it names the whole and is not part of the contents.
    EXPECT_EQ(accessibilityLabels(root), (std::vector<std::string>{"90", "Excellent", "Clean", "inner"}));
    // Nothing to say: neither.
    EXPECT_EQ(documentText(container({}, {})), (DocumentText{}));
    // The name remains while the contents become absent, not an empty string.
    root.children.clear();
    EXPECT_EQ(documentText(root), (DocumentText{"Mac Health", std::nullopt}));
}

}  // namespace
}  // namespace ui
