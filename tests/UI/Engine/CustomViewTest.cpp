// User views: bodies read the environment in force and are laid out under their type name.

#include <gtest/gtest.h>

#include <string>

#include "Support/LayoutTestSupport.h"

namespace ui {
namespace {

using namespace ui::testing;

// Custom keys, and views reading them.
enum class Size3 { small, medium, large };
struct Size3Key {
    using Value = Size3;
    static Value defaultValue() { return Size3::small; }
};

struct Adaptive {
    AnyView body(const EnvironmentValues& environment) const {
        return environment.get<Size3Key>() == Size3::small ? AnyView(Circle()) : AnyView(Capsule());
    }
};

struct Badge : View<Badge> {
    explicit Badge(std::string title) : title_(std::move(title)) {}
    AnyView body() const { return Text(verbatim(title_)).font(points(20)); }
    std::string title_;
};

TEST(CustomViewTest, BodiesReadTheEnvironmentAndCarryTheirTypeName) {
    EXPECT_EQ(layOut(Adaptive{}, {10, 10}).find("Circle").size(), 1u);
    EXPECT_EQ(
        layOut(AnyView(Adaptive{}).environment<Size3Key>(Size3::large), {10, 10}).find("Capsule").size(), 1u);
    EnvironmentValues environment;
    environment.set<Size3Key>(Size3::medium);
    EXPECT_EQ(layOut(Adaptive{}, {10, 10}, environment).find("Capsule").size(), 1u);

    const LayoutResult badge = layOut(Badge("New").frame(64, 64), {64, 64});
    EXPECT_TRUE(framesEqual(only(badge, "Badge").frame, {17, 22, 30, 20}));
}

}  // namespace
}  // namespace ui
