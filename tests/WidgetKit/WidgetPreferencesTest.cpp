// The widget URL and the container background surface as preferences of the laid-out result.

#include <gtest/gtest.h>

#include "UI/FixedWidthTextMeasurer.h"
#include "UI/Views.h"
#include "WidgetKit/WidgetPreferences.h"

namespace widgetkit {
namespace {

// Proposes 100 by 100 for each layout; without an environment argument the view sees only default
// values.
ui::LayoutResult layOut(const ui::AnyView& view, const ui::EnvironmentValues& environment = {}) {
    const ui::FixedWidthTextMeasurer measurer;
    return ui::layout(view, {100, 100}, environment, measurer);
}

TEST(WidgetPreferencesTest, WidgetURLAndContainerBackgroundSurfaceAtTheRoot) {
    const ui::AnyView background = ui::Rectangle().fill(ui::Color::cyan());
    // Modifiers wrap from the inside out. The dark scheme covers the stack, while the background
    // is attached outside it and so sees the host's scheme.
    const ui::AnyView view =
        ui::VStack({ui::Text(ui::verbatim("a")).modifier(widgetURL(ui::URL("app://inner"))),
                    ui::Text(ui::verbatim("b"))})
            .environment(ui::ColorScheme::dark)
            .modifier(widgetURL(ui::URL("app://outer")))
            .modifier(containerBackground(ContainerBackgroundPlacement::widget, ui::Alignment::topLeading,
                                          background));
    ui::EnvironmentValues host;
    // Light is set explicitly, opposite to the stack's dark, so the scheme check below can tell
    // which one the background kept.
    host.set<ui::ColorSchemeKey>(ui::ColorScheme::light);
    const ui::LayoutResult result = layOut(view, host);
    EXPECT_EQ(widgetURL(result), "app://inner");  // innermost wins
    const auto attached = result.preference<ContainerBackgroundKey>();
    // Stops the test when no background surfaced, since the lines below dereference the optional.
    ASSERT_TRUE(attached);
    EXPECT_EQ(attached->value.placement, ContainerBackgroundPlacement::widget);
    EXPECT_EQ(attached->value.alignment, ui::Alignment::topLeading);
    // The background keeps the scheme in force where it was attached: the host's.
    EXPECT_EQ(attached->environment.colorScheme(), ui::ColorScheme::light);
    // It is not part of the content.
    EXPECT_TRUE(result.find("Rectangle").empty());
    // Laid out by itself the background does yield one Rectangle, so the empty search above means
    // it was kept out of the content.
    EXPECT_EQ(layOut(attached->value.content).find("Rectangle").size(), 1U);
}

TEST(WidgetPreferencesTest, AnInnerWidgetURLOfNoneLeavesTheWidgetWithout) {
    // An explicit nullopt counts as a value: being innermost, it wins over the outer URL instead
    // of letting it through.
    EXPECT_EQ(
        widgetURL(layOut(
            ui::Rectangle().modifier(widgetURL(std::nullopt)).modifier(widgetURL(ui::URL("app://outer"))))),
        std::nullopt);
    // With no URL modifier at all the answer is the same nullopt.
    EXPECT_EQ(widgetURL(layOut(ui::Rectangle())), std::nullopt);
    // Leaving out the alignment argument centres the background.
    EXPECT_EQ(containerBackground(ContainerBackgroundPlacement::widget, ui::Rectangle()).background.alignment,
              ui::Alignment::center);
}

}  // namespace
}  // namespace widgetkit
