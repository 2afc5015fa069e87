// The widget URL and the container background surface at the root of the laid-out result.

#include <gtest/gtest.h>

#include "Support/LayoutTestSupport.h"
#include "tests/UI/ViewTestSupport.h"

namespace ui {
namespace {

using namespace ui::testing;

TEST(WidgetModifierTest, WidgetURLAndContainerBackgroundSurfaceAtTheRoot) {
    const AnyView background = Rectangle().fill(Color::cyan());
    const AnyView view =
        VStack({Text(verbatim("a")).widgetURL(URL("app://inner")), Text(verbatim("b"))})
            .environment(ColorScheme::dark)
            .widgetURL(URL("app://outer"))
            .containerBackground(ContainerBackgroundPlacement::widget, Alignment::topLeading, background);
    EnvironmentValues host;
    host.set<ColorSchemeKey>(ColorScheme::light);
    const LayoutResult result = layOut(view, {100, 100}, host);
    EXPECT_EQ(result.widgetURL, "app://inner");  // innermost wins
    ASSERT_TRUE(result.containerBackground);
    EXPECT_EQ(result.containerBackground->alignment, Alignment::topLeading);
    // The background keeps the scheme in force where it was attached: the host's.
    EXPECT_EQ(result.containerBackground->environment.colorScheme(), ColorScheme::light);
    // It is not part of the content.
    EXPECT_TRUE(result.find("Rectangle").empty());
    const LayoutResult drawn =
        layOut(result.containerBackground->content, {100, 100}, result.containerBackground->environment);
    EXPECT_EQ(std::get<RGBA>(commandsOf<FillCommand>(drawn).at(0).paint),
              Color::cyan().resolve(ColorScheme::light));
}

}  // namespace
}  // namespace ui
