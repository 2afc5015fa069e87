// Preferences surface in the laid-out result, not in its content: per key the innermost setting
// wins, then the last in drawing order, each with the environment in force where it was set.

#include <gtest/gtest.h>

#include "Support/LayoutTestSupport.h"
#include "tests/UI/ViewTestSupport.h"

namespace ui {
namespace {

using namespace ui::testing;

struct NameKey {
    using Value = std::string;
};
struct BackdropKey {
    using Value = AnyView;
};
struct UnsetKey {
    using Value = int;
};

TEST(PreferenceTest, InnermostThenLastWinsPerKeyWithItsEnvironment) {
    const AnyView background = Rectangle().fill(Color::cyan());
    const AnyView view =
        VStack({Text(verbatim("a")).preference<NameKey>("inner"),
                Text(verbatim("b")).preference<NameKey>("inner, later"), Text(verbatim("c"))})
            .environment(ColorScheme::dark)
            .preference<NameKey>("outer")
            .preference<BackdropKey>(background);
    EnvironmentValues host;
    host.set<ColorSchemeKey>(ColorScheme::light);
    const LayoutResult result = layOut(view, {100, 100}, host);

    const auto name = result.preference<NameKey>();
    ASSERT_TRUE(name);
    EXPECT_EQ(name->value, "inner, later");  // innermost, then the last at that depth
    EXPECT_EQ(name->environment.colorScheme(), ColorScheme::dark);
    EXPECT_FALSE(result.preference<UnsetKey>());

    const auto backdrop = result.preference<BackdropKey>();
    ASSERT_TRUE(backdrop);
    // Set outside the dark scheme, it keeps the scheme in force there: the host's.
    EXPECT_EQ(backdrop->environment.colorScheme(), ColorScheme::light);
    // It is not part of the content.
    EXPECT_TRUE(result.find("Rectangle").empty());
    const LayoutResult drawn = layOut(backdrop->value, {100, 100}, backdrop->environment);
    EXPECT_EQ(std::get<RGBA>(commandsOf<FillCommand>(drawn).at(0).paint),
              Color::cyan().resolve(ColorScheme::light));
}

// A modifier defined outside the view layer reads as a chain.
struct Named {
    std::string name;
    [[nodiscard]] AnyView body(const AnyView& content) const { return content.preference<NameKey>(name); }
};

TEST(PreferenceTest, ModifierAppliesItsBody) {
    const LayoutResult result = layOut(Rectangle().modifier(Named{"set"}).frame(10, 10), {10, 10});
    ASSERT_TRUE(result.preference<NameKey>());
    EXPECT_EQ(result.preference<NameKey>()->value, "set");
    EXPECT_EQ(result.find("Rectangle").size(), 1U);
}

}  // namespace
}  // namespace ui
