#include "WidgetKit/Extension/WidgetContainer.h"

#include <cmath>
#include <iterator>
#include <utility>

#include "UI/Shapes.h"
#include "UI/Stacks.h"
#include "WidgetKit/WidgetEnvironment.h"
#include "WidgetKit/WidgetPreferences.h"

namespace widgetkit {

namespace {

// What the desktop shows behind a widget that brings no background of its own.
ui::Color plainBackdrop(ui::ColorScheme scheme) {
    return scheme == ui::ColorScheme::dark ? ui::Color::sRGB(0.11, 0.11, 0.12)
                                           : ui::Color::sRGB(0.96, 0.96, 0.97);
}

void append(ui::DisplayList& to, std::vector<ui::DisplayCommand> commands) {
    to.commands.insert(to.commands.end(), std::make_move_iterator(commands.begin()),
                       std::make_move_iterator(commands.end()));
}

}  // namespace

ui::ColorScheme viewColorScheme(WidgetColorScheme scheme) {
    return scheme == WidgetColorScheme::dark ? ui::ColorScheme::dark : ui::ColorScheme::light;
}

ui::RenderingMode viewRenderingMode(WidgetRenderingMode mode) {
    return mode == WidgetRenderingMode::accented ? ui::RenderingMode::accented : ui::RenderingMode::fullColor;
}

bool WidgetRendering::contains(ui::Point point) const {
    return std::isfinite(point.x) && std::isfinite(point.y) &&
           ui::Rect{0, 0, size.width, size.height}.contains(point);
}

std::optional<std::string> WidgetRendering::urlAt(ui::Point point) const {
    if (!contains(point)) {
        return std::nullopt;
    }
    if (std::optional<std::string> link = content.hitTest(point)) {
        return link;
    }
    return widgetURL(content);
}

std::string WidgetRendering::dumpJSON() const {
    return content.dumpJSON({ui::LayoutDumpMember{"widgetURL", widgetURL(content)}});
}

std::optional<WidgetContainer> WidgetContainer::forFamily(WidgetFamily family, WidgetAppearance appearance) {
    const std::optional<ui::Size> size = displaySize(family);
    if (!size) {
        return std::nullopt;
    }
    return WidgetContainer(family, *size, appearance);
}

ui::EnvironmentValues WidgetContainer::environment() const {
    return withWidgetFamily(ui::EnvironmentValues{}, family_)
        .with<ui::ColorSchemeKey>(viewColorScheme(appearance_.colorScheme))
        .with<WidgetRenderingModeKey>(viewRenderingMode(appearance_.renderingMode));
}

WidgetRendering WidgetContainer::render(const ui::AnyView& content, const ui::TextMeasurer& measurer) const {
    return compose(content, [this, &measurer](const ui::AnyView& view, const ui::EnvironmentValues& values) {
        return ui::layout(view, size_, values, measurer);
    });
}

WidgetRendering WidgetContainer::render(const ui::AnyView& content) const {
    // This thread's Pango measurer, which keeps the font metrics it has looked up between renders.
    return compose(content, [this](const ui::AnyView& view, const ui::EnvironmentValues& values) {
        return ui::layout(view, size_, values);
    });
}

WidgetRendering WidgetContainer::compose(const ui::AnyView& content, const LayOut& layOut) const {
    // 1. The content inside the margins. Laid out as one padded tree over the whole widget, so
    //    every frame, link region and hit test is already in widget coordinates.
    ui::LayoutResult laidOut = layOut(content.padding(kContentMargin), environment());

    // 2. The container background over the whole widget, in the environment where the content
    //    attached it: the host's appearance, not a scheme the content set for itself.
    ui::LayoutResult background = [&] {
        if (const auto attached = laidOut.preference<ContainerBackgroundKey>()) {
            const ContainerBackground& own = attached->value;
            return layOut(
                own.content.frame(ui::FrameOptions{
                    .maxWidth = ui::infinity, .maxHeight = ui::infinity, .alignment = own.alignment}),
                attached->environment);
        }
        return layOut(ui::AnyView(ui::ShapeStyle(plainBackdrop(viewColorScheme(appearance_.colorScheme)))),
                      environment());
    }();

    // 3. Background, then content, inside the widget's rounded shape.
    ui::DisplayList list{size_, {}};
    const ui::Rect bounds{0, 0, size_.width, size_.height};
    list.commands.emplace_back(
        ui::PushClip{ui::RoundedRectangle(kCornerRadius, ui::RoundedCornerStyle::continuous).path(bounds)});
    list.commands.emplace_back(ui::BeginGroup{ui::GroupRole::backdrop});
    append(list, std::move(background.displayList.commands));
    list.commands.emplace_back(ui::EndGroup{});
    append(list, laidOut.displayList.commands);
    list.commands.emplace_back(ui::PopClip{});

    return WidgetRendering{size_, std::move(laidOut), std::move(list)};
}

ui::RenderOptions WidgetContainer::renderOptions(double scale) const {
    return ui::RenderOptions{.scale = scale,
                             .renderingMode = viewRenderingMode(appearance_.renderingMode),
                             .accentTint = kAccentTint};
}

}  // namespace widgetkit
