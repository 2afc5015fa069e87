#include "WidgetKit/WidgetContainer.h"

#include <cmath>
#include <iterator>
#include <utility>

#include "UI/PangoTextMeasurer.h"
#include "UI/Shapes.h"
#include "UI/Stacks.h"
#include "WidgetKit/WidgetEnvironment.h"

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

bool WidgetRendering::contains(ui::Point point) const {
    return std::isfinite(point.x) && std::isfinite(point.y) &&
           ui::Rect{0, 0, size.width, size.height}.contains(point);
}

std::optional<std::string> WidgetRendering::urlAt(ui::Point point) const {
    if (!contains(point)) {
        return std::nullopt;
    }
    return content.hitTest(point);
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
        .with<ui::ColorSchemeKey>(appearance_.colorScheme)
        .with<WidgetRenderingModeKey>(appearance_.renderingMode);
}

WidgetRendering WidgetContainer::render(const ui::AnyView& content, const ui::TextMeasurer& measurer) const {
    // 1. The content inside the margins. Laid out as one padded tree over the whole widget, so
    //    every frame, link region and hit test is already in widget coordinates.
    ui::LayoutResult laidOut = ui::layout(content.padding(contentMargin), size_, environment(), measurer);

    // 2. The container background over the whole widget, in the environment where the content
    //    attached it: the host's appearance, not a scheme the content set for itself.
    ui::LayoutResult background = [&] {
        if (laidOut.containerBackground) {
            const ui::ContainerBackground& attached = *laidOut.containerBackground;
            return ui::layout(
                attached.content.frame(ui::FrameOptions{
                    .maxWidth = ui::infinity, .maxHeight = ui::infinity, .alignment = attached.alignment}),
                size_, attached.environment, measurer);
        }
        return ui::layout(ui::AnyView(ui::ShapeStyle(plainBackdrop(appearance_.colorScheme))), size_,
                          environment(), measurer);
    }();

    // 3. Background, then content, inside the widget's rounded shape.
    ui::DisplayList list{size_, {}};
    const ui::Rect bounds{0, 0, size_.width, size_.height};
    list.commands.emplace_back(
        ui::PushClip{ui::RoundedRectangle(cornerRadius, ui::RoundedCornerStyle::continuous).path(bounds)});
    list.commands.emplace_back(ui::BeginGroup{ui::GroupRole::containerBackground});
    append(list, std::move(background.displayList.commands));
    list.commands.emplace_back(ui::EndGroup{});
    append(list, laidOut.displayList.commands);
    list.commands.emplace_back(ui::PopClip{});

    return WidgetRendering{size_, std::move(laidOut), std::move(list)};
}

WidgetRendering WidgetContainer::render(const ui::AnyView& content) const {
    const ui::PangoTextMeasurer measurer;
    return render(content, measurer);
}

ui::RenderOptions WidgetContainer::renderOptions(double scale) const {
    return ui::RenderOptions{
        .scale = scale, .renderingMode = appearance_.renderingMode, .accentTint = accentTint};
}

}  // namespace widgetkit
