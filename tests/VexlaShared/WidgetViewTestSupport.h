#pragma once

// The widget's views as the host shows them: laid out in the host's container (margins, shape,
// background in the host's appearance), with the fixed-width measurer for exact frames or Pango for
// pictures, and pixel probes in widget points.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Date.h"
#include "Support/LayoutTestSupport.h"
#include "Support/RenderTestSupport.h"
#include "Support/WidgetAppearanceSupport.h"
#include "UI/FixedWidthTextMeasurer.h"
#include "UI/Renderer.h"
#include "UI/Views.h"
#include "VexlaShared/WidgetSnapshot.h"
#include "VexlaShared/WidgetView.h"
#include "WidgetKit/Extension/WidgetContainer.h"
#include "WidgetKit/WidgetPreferences.h"

namespace vexla::testing {

using widgetkit::WidgetFamily;

inline WidgetSnapshot snapshot(std::int64_t score = 92, std::optional<std::int64_t> safeJunk = 4'200'000'000,
                               std::int64_t diskTotal = 494'000'000'000,
                               std::int64_t diskFree = 128'000'000'000) {
    return WidgetSnapshot(foundation::Date::fromSecondsAndNanoseconds(1'770'000'000, 0), score, 1, safeJunk,
                          diskTotal, diskFree, std::nullopt);
}

inline widgetkit::WidgetContainer container(WidgetFamily family,
                                            ui::ColorScheme appearance = ui::ColorScheme::dark,
                                            ui::RenderingMode mode = ui::RenderingMode::fullColor) {
    return *widgetkit::WidgetContainer::forFamily(family, ::testing_support::appearanceOf(appearance, mode));
}

// Exact frames: every glyph is half its font size wide, lines are the font size high.
inline widgetkit::WidgetRendering layOut(const std::optional<WidgetSnapshot>& shown, WidgetFamily family) {
    const ui::FixedWidthTextMeasurer measurer;
    return container(family).render(VexlaWidgetView(shown, family), measurer);
}

// The root view laid out at an arbitrary size (a narrow widget, say), content inset as the host does.
inline ui::LayoutResult layOutAt(const std::optional<WidgetSnapshot>& shown, WidgetFamily family,
                                 ui::Size size) {
    const ui::FixedWidthTextMeasurer measurer;
    const ui::EnvironmentValues environment = container(family).environment();
    return ui::layout(ui::AnyView(VexlaWidgetView(shown, family)).padding(16), size, environment, measurer);
}

inline const ui::LayoutNode* textNode(const ui::LayoutResult& result, const std::string& shown) {
    for (const ui::LayoutNode* node : result.find("Text")) {
        if (node->text && node->text->text == shown) return node;
    }
    return nullptr;
}

inline std::vector<std::string> texts(const ui::LayoutResult& result) {
    std::vector<std::string> all;
    for (const ui::LayoutNode* node : result.find("Text")) {
        if (node->text) all.push_back(node->text->text);
    }
    return all;
}

// Frame and node probes, as in the layout tests of the toolkit.
using ui::testing::framesEqual;
using ui::testing::only;

// A picture as the host draws it, with Pango text, at scale 2.
struct Picture {
    widgetkit::WidgetRendering rendering;
    ui::Bitmap bitmap;

    // The pixel under a point in widget points, straight alpha.
    [[nodiscard]] ui::RGBA at(ui::Point point) const {
        const std::optional<ui::RGBA> pixel =
            bitmap.pixel(static_cast<int>(std::floor(point.x * bitmap.scale())),
                         static_cast<int>(std::floor(point.y * bitmap.scale())));
        EXPECT_TRUE(pixel.has_value()) << "(" << point.x << ", " << point.y << ") lies outside the picture";
        return pixel.value_or(ui::RGBA{});
    }
};

inline Picture draw(const ui::AnyView& view, WidgetFamily family,
                    ui::ColorScheme appearance = ui::ColorScheme::dark,
                    ui::RenderingMode mode = ui::RenderingMode::fullColor) {
    const widgetkit::WidgetContainer host = container(family, appearance, mode);
    widgetkit::WidgetRendering rendering = host.render(view);
    std::optional<ui::Bitmap> bitmap = ui::rasterize(rendering.displayList, host.renderOptions(2));
    EXPECT_TRUE(bitmap.has_value());
    return Picture{std::move(rendering), bitmap ? std::move(*bitmap) : *ui::Bitmap::transparent(1, 1, 2)};
}

inline Picture draw(const std::optional<WidgetSnapshot>& shown, WidgetFamily family,
                    ui::ColorScheme appearance = ui::ColorScheme::dark,
                    ui::RenderingMode mode = ui::RenderingMode::fullColor) {
    return draw(VexlaWidgetView(shown, family), family, appearance, mode);
}

using ui::testing_support::channelsWithin;

// The point of a ring's stroke centre line at `degrees` clockwise from 12 o'clock.
inline ui::Point onRing(const ui::Rect& ringFrame, double lineWidth, double degrees) {
    const double radius = (ringFrame.width - lineWidth) / 2;
    const double angle = degrees * std::numbers::pi / 180;
    return ui::Point{ringFrame.x + ringFrame.width / 2 + radius * std::sin(angle),
                     ringFrame.y + ringFrame.height / 2 - radius * std::cos(angle)};
}

}  // namespace vexla::testing
