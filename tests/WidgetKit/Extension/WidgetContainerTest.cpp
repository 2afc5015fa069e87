// The host's container around any widget content: the family's size, the 16-point content
// margins, the rounded shape, the container background in the host's appearance, the rendering
// modes, the environment it installs and click resolution.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "Support/RenderTestSupport.h"
#include "Support/WidgetAppearanceSupport.h"
#include "UI/FixedWidthTextMeasurer.h"
#include "UI/Renderer.h"
#include "UI/Views.h"
#include "WidgetKit/Extension/WidgetContainer.h"
#include "WidgetKit/WidgetEnvironment.h"
#include "WidgetKit/WidgetPreferences.h"

namespace widgetkit {
namespace {

using ui::AnyView;
using ui::Color;
using ui::testing_support::channelsWithin;

// Two levels of 8-bit colour, per channel.
constexpr double kTolerance = 2.0 / 255;

// Dark and full colour are the defaults, so a test names only the appearance or mode it is about.
WidgetContainer containerFor(WidgetFamily family, ui::ColorScheme scheme = ui::ColorScheme::dark,
                             ui::RenderingMode mode = ui::RenderingMode::fullColor) {
    // The optional is dereferenced unchecked, so the family must be one that has a container;
    // accessory families give an empty optional and are tested through forFamily directly.
    return *WidgetContainer::forFamily(family, ::testing_support::appearanceOf(scheme, mode));
}

// The measurer lives only for this call, so the returned rendering must not depend on it
// afterwards.
WidgetRendering laidOut(const AnyView& content, const WidgetContainer& container) {
    const ui::FixedWidthTextMeasurer measurer;
    return container.render(content, measurer);
}

// Takes widget points, not pixels, with the origin at the top left. At a scale of 2, point (17,
// 85) reads pixel (34, 170), and 0.25 falls in pixel 0, the outermost row or column. A position
// that has no pixel reads as a default RGBA.
ui::RGBA pixel(const ui::Bitmap& bitmap, double x, double y) {
    return bitmap
        .pixel(static_cast<int>(std::floor(x * bitmap.scale())),
               static_cast<int>(std::floor(y * bitmap.scale())))
        .value_or(ui::RGBA{});
}

// Lays the content out and rasterizes the resulting display list with the same container's
// options, so size, shape and appearance agree between the two steps.
ui::Bitmap drawn(const AnyView& content, const WidgetContainer& container) {
    const std::optional<ui::Bitmap> bitmap =
        ui::rasterize(laidOut(content, container).displayList, container.renderOptions(2));
    // An ASSERT cannot be used in a function that returns a value, so a failed rasterization is
    // recorded here and the tiny bitmap below lets the caller carry on without dereferencing an
    // empty optional.
    EXPECT_TRUE(bitmap.has_value());
    return bitmap ? *bitmap : *ui::Bitmap::transparent(1, 1, 2);
}

// Has no frame of its own, so it takes whatever space it is offered; that makes it usable both as
// content that shows its bounds and as a background.
AnyView filling(const Color& color) {
    return AnyView(ui::ShapeStyle(color));
}

// Shows what the environment says, as a widget might.
struct EnvironmentReport {
    // Puts each value into one string, so a single comparison of the laid-out text proves that all
    // three reached the content.
    AnyView body(const ui::EnvironmentValues& environment) const {
        const std::string family(name(widgetFamily(environment)));
        const bool accented = environment.get<WidgetRenderingModeKey>() == ui::RenderingMode::accented;
        const bool dark = environment.colorScheme() == ui::ColorScheme::dark;
        return ui::Text(family + (accented ? " accented" : " full") + (dark ? " dark" : " light"))
            .font(ui::Font::system(6));
    }
};

TEST(HostRenderContainer, DesktopFamiliesHaveTheirSizesAndAccessoriesNone) {
    EXPECT_EQ(containerFor(WidgetFamily::systemSmall).size(), (ui::Size{170, 170}));
    EXPECT_EQ(containerFor(WidgetFamily::systemMedium).size(), (ui::Size{364, 170}));
    EXPECT_FALSE(WidgetContainer::forFamily(WidgetFamily::accessoryCircular).has_value());
    EXPECT_FALSE(WidgetContainer::forFamily(WidgetFamily::accessoryInline).has_value());
}

// On the small family the content is 170 - 32 = 138 points square; on the medium one it is 332 by
// 138. The frames are checked first, then the pixels just on either side of the margin's edge.
TEST(HostRenderContainer, ContentSitsInsideSixteenPointMarginsOverTheWholeBackground) {
    for (const WidgetFamily family : {WidgetFamily::systemSmall, WidgetFamily::systemMedium}) {
        const WidgetContainer container = containerFor(family);
        const ui::Size size = container.size();
        const AnyView content = filling(Color::red())
                                    .modifier(containerBackground(ContainerBackgroundPlacement::widget,
                                                                  filling(Color::sRGB(0, 0, 1))));
        const WidgetRendering rendering = laidOut(content, container);
        EXPECT_EQ(rendering.size, size);
        EXPECT_EQ(rendering.displayList.size, size);
        // The root covers the whole widget and its first child is the inset content, so margins
        // belong to the layout tree and not only to the drawing.
        EXPECT_EQ(rendering.content.root.frame, (ui::Rect{0, 0, size.width, size.height}));
        // Calling front() on an empty list is undefined, so the test has to stop here if the root
        // has no children.
        ASSERT_FALSE(rendering.content.root.children.empty());
        EXPECT_EQ(rendering.content.root.children.front().frame,
                  (ui::Rect{16, 16, size.width - 32, size.height - 32}));

        const ui::Bitmap bitmap = drawn(content, container);
        const ui::RGBA red = Color::red().resolve(ui::ColorScheme::dark);
        // 17 is one point inside the content and 15, below, one point outside it, so a margin
        // wrong by more than a point shows up as the other colour.
        EXPECT_TRUE(channelsWithin(pixel(bitmap, 17, size.height / 2), red, kTolerance));
        EXPECT_TRUE(channelsWithin(pixel(bitmap, size.width - 17, size.height - 17), red, kTolerance));
        // The margins show the background.
        EXPECT_TRUE(channelsWithin(pixel(bitmap, 15, size.height / 2), ui::RGBA{0, 0, 1, 1}, kTolerance));
        EXPECT_TRUE(channelsWithin(pixel(bitmap, size.width / 2, size.height - 15), ui::RGBA{0, 0, 1, 1},
                                   kTolerance));
    }
}

// White content without a background of its own is enough here, because only alpha is examined: 0
// outside the shape and 1 inside it.
TEST(HostRenderContainer, TheWidgetIsARoundedRectangleWithContinuousCorners) {
    const WidgetContainer container = containerFor(WidgetFamily::systemMedium);
    const ui::Bitmap bitmap = drawn(filling(Color::white()), container);
    // Outside the shape at every corner, inside it along the edges and a radius in.
    for (const ui::Point corner :
         {ui::Point{1, 1}, ui::Point{363, 1}, ui::Point{1, 169}, ui::Point{363, 169}, ui::Point{4, 4}}) {
        EXPECT_EQ(pixel(bitmap, corner.x, corner.y).alpha, 0) << corner.x << "," << corner.y;
    }
    // The first two points lie midway along the top and left edges, a quarter point in, so the
    // shape must reach the very edge there. The last two are 22 points in from opposite corners:
    // 364 - 22 = 342 and 170 - 22 = 148.
    for (const ui::Point inside :
         {ui::Point{182, 0.25}, ui::Point{0.25, 85}, ui::Point{22, 22}, ui::Point{342, 148}}) {
        EXPECT_EQ(pixel(bitmap, inside.x, inside.y).alpha, 1) << inside.x << "," << inside.y;
    }
    // Continuous corners ease in: 1.5 radii along the edge the shape is still pulled in a little,
    // where a circular corner would already have reached the edge.
    const double radius = WidgetContainer::kCornerRadius;
    // At 1.1 radii a circular corner would have ended and the edge pixel would be opaque, so
    // partial coverage here tells the two shapes apart. By 1.6 radii the edge must be fully
    // covered.
    EXPECT_LT(pixel(bitmap, radius * 1.1, 0.25).alpha, 1);
    EXPECT_EQ(pixel(bitmap, radius * 1.6, 0.25).alpha, 1);
}

// The order of modifiers matters: colorScheme comes before containerBackground, so it wraps the
// square but not the background. Both use the same cyan, so any difference between them comes from
// the scheme each was resolved in.
TEST(HostRenderContainer, BackgroundTakesTheHostsAppearanceWhileTheContentKeepsItsOwnScheme) {
    // The content sets the dark scheme for itself; the background is attached outside it.
    const AnyView content =
        ui::ZStack(ui::Alignment::topLeading, {ui::Rectangle().fill(Color::cyan()).frame(20, 20)})
            .frame(ui::FrameOptions{
                .maxWidth = ui::infinity, .maxHeight = ui::infinity, .alignment = ui::Alignment::topLeading})
            .colorScheme(ui::ColorScheme::dark)
            .modifier(containerBackground(ContainerBackgroundPlacement::widget, filling(Color::cyan())));
    for (const ui::ColorScheme appearance : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
        const ui::Bitmap bitmap = drawn(content, containerFor(WidgetFamily::systemSmall, appearance));
        // The square spans 16 to 36 on both axes, so (26, 26) is its centre, while (85, 85) is the
        // middle of the widget, where only the background is drawn.
        EXPECT_TRUE(
            channelsWithin(pixel(bitmap, 26, 26), Color::cyan().resolve(ui::ColorScheme::dark), kTolerance));
        EXPECT_TRUE(channelsWithin(pixel(bitmap, 85, 85), Color::cyan().resolve(appearance), kTolerance));
    }
}

TEST(HostRenderContainer, WithoutABackgroundOfItsOwnTheWidgetGetsTheHostsPlainBackdrop) {
    const ui::Bitmap dark = drawn(AnyView(), containerFor(WidgetFamily::systemSmall, ui::ColorScheme::dark));
    const ui::Bitmap light =
        drawn(AnyView(), containerFor(WidgetFamily::systemSmall, ui::ColorScheme::light));
    // The backdrop must be opaque even under empty content.
    EXPECT_EQ(pixel(dark, 85, 85).alpha, 1);
    EXPECT_LT(pixel(dark, 85, 85).red, 0.2);
    EXPECT_GT(pixel(light, 85, 85).red, 0.9);
}

TEST(HostRenderContainer, AccentedModeSubduesTheBackgroundTintsTheAccentGroupAndFlattensTheRest) {
    const AnyView content =
        ui::HStack(ui::VerticalAlignment::top, 0,
                   {ui::Rectangle().fill(Color::red()).frame(20, 20).widgetAccentable(),
                    ui::Rectangle().fill(Color::red().opacity(0.5)).frame(20, 20), ui::Spacer()})
            .frame(ui::FrameOptions{
                .maxWidth = ui::infinity, .maxHeight = ui::infinity, .alignment = ui::Alignment::topLeading})
            .modifier(containerBackground(ContainerBackgroundPlacement::widget,
                                          filling(Color::sRGB(0.2, 0.6, 0.9))));
    // The same content in full colour is the baseline: the accentable square keeps its red, so the
    // tint found below is due to the mode alone.
    const ui::Bitmap full = drawn(content, containerFor(WidgetFamily::systemSmall));
    EXPECT_TRUE(channelsWithin(pixel(full, 26, 26), Color::red().resolve(ui::ColorScheme::dark), kTolerance));

    const ui::Bitmap accented = drawn(
        content, containerFor(WidgetFamily::systemSmall, ui::ColorScheme::dark, ui::RenderingMode::accented));
    // The squares sit side by side from the margin: the accentable one spans 16 to 36 and is
    // sampled at 26, the half-opaque one spans 36 to 56 and is sampled at 46.
    EXPECT_TRUE(channelsWithin(pixel(accented, 26, 26), WidgetContainer::kAccentTint, kTolerance));
    // One plain tone, the colour's own opacity kept: half white over the grey backdrop.
    const ui::RGBA backdrop = pixel(accented, 85, 85);
    // Nearly equal channels prove that the blue background has lost its hue, and the upper bound
    // that it was darkened too.
    EXPECT_NEAR(backdrop.red, backdrop.green, 0.01);
    EXPECT_NEAR(backdrop.green, backdrop.blue, 0.01);
    EXPECT_LT(backdrop.red, 0.25);
    const ui::RGBA halfWhite = pixel(accented, 46, 26);
    // White at 0.5 opacity over the backdrop gives 0.5 + backdrop / 2, for example 0.6 over a
    // backdrop of 0.2. Red content would have left blue well below red.
    EXPECT_NEAR(halfWhite.red, 0.5 + backdrop.red / 2, 0.02);
    EXPECT_NEAR(halfWhite.red, halfWhite.blue, 0.01);
}

TEST(HostRenderContainer, ContentReadsTheFamilyRenderingModeAndAppearanceFromTheEnvironment) {
    const WidgetRendering medium =
        laidOut(AnyView(EnvironmentReport{}), containerFor(WidgetFamily::systemMedium));
    // Exactly one text must be found before front() is used on the result.
    ASSERT_EQ(medium.content.find("Text").size(), 1U);
    EXPECT_EQ(medium.content.find("Text").front()->text->text, "systemMedium full dark");
    const WidgetRendering small =
        laidOut(AnyView(EnvironmentReport{}),
                containerFor(WidgetFamily::systemSmall, ui::ColorScheme::light, ui::RenderingMode::accented));
    EXPECT_EQ(small.content.find("Text").front()->text->text, "systemSmall accented light");
}

// The link's 40 by 20 rectangle starts at the margin, so it covers 16 to 56 across and 16 to 36
// down: (55, 35) is just inside it and (57, 17) just past its right edge.
TEST(HostRenderContainer, ClicksOpenTheInnermostLinkElseTheWidgetURLAndNothingOutside) {
    const AnyView content =
        ui::VStack(ui::HorizontalAlignment::leading, 0,
                   {ui::Link(ui::URL("test://inner"), ui::Rectangle().frame(40, 20)), ui::Spacer()})
            .frame(ui::FrameOptions{
                .maxWidth = ui::infinity, .maxHeight = ui::infinity, .alignment = ui::Alignment::topLeading})
            .modifier(widgetURL(ui::URL("test://widget")));
    const WidgetRendering rendering = laidOut(content, containerFor(WidgetFamily::systemSmall));
    EXPECT_EQ(rendering.urlAt({17, 17}), "test://inner");
    EXPECT_EQ(rendering.urlAt({55, 35}), "test://inner");
    EXPECT_EQ(rendering.urlAt({57, 17}), "test://widget");
    EXPECT_EQ(rendering.urlAt({5, 5}), "test://widget");  // the margins are the widget's too
    // The clickable area is the full rectangle, including the corner that the rounded shape cuts
    // away.
    EXPECT_EQ(rendering.urlAt({169.5, 169.5}), "test://widget");
    // The far edge is exclusive: 170 is already outside a widget 170 points wide. Just below zero
    // is outside as well, which truncating -0.5 to 0 would miss, and a coordinate that is not a
    // number hits nothing.
    EXPECT_EQ(rendering.urlAt({170, 10}), std::nullopt);
    EXPECT_EQ(rendering.urlAt({-0.5, 10}), std::nullopt);
    EXPECT_EQ(rendering.urlAt({std::nan(""), 10}), std::nullopt);
    // The search includes the single space after the colon, so it depends on the dump's formatting
    // as well as its content.
    EXPECT_NE(rendering.dumpJSON().find("\"widgetURL\": \"test://widget\""), std::string::npos);
    // A widget without a URL opens nothing, and its dump says so.
    const WidgetRendering without = laidOut(AnyView(), containerFor(WidgetFamily::systemSmall));
    EXPECT_EQ(without.urlAt({85, 85}), std::nullopt);
    EXPECT_NE(without.dumpJSON().find("\"widgetURL\": null"), std::string::npos);
}

}  // namespace
}  // namespace widgetkit
