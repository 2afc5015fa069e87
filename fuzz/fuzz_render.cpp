// Arbitrary snapshots (every field any 64-bit value, the optionals present or not), or no snapshot,
// laid out and rendered at both sizes as the host draws them: never crashes, always a picture of the
// family's size, never drawing outside it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "UI/Layout.h"
#include "UI/Renderer.h"
#include "VexlaShared/WidgetView.h"

namespace {

foundation::Date anyDate(FuzzedDataProvider& input) {
    const auto seconds = input.ConsumeIntegral<std::int64_t>();
    const auto nanoseconds = input.ConsumeIntegralInRange<std::int32_t>(0, 999'999'999);
    return foundation::Date::fromSecondsAndNanoseconds(seconds, nanoseconds);
}

void render(const std::optional<vexla::WidgetSnapshot>& snapshot, bool medium, ui::ColorScheme scheme,
            ui::RenderingMode mode);

}  // namespace

// Fontconfig and Pango build their caches on first use and keep them; build them here, before the
// leak check starts comparing inputs.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    for (const bool medium : {false, true}) {
        for (const auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
            render(vexla::WidgetSnapshot::placeholder(), medium, scheme, ui::RenderingMode::fullColor);
            render(std::nullopt, medium, scheme, ui::RenderingMode::accented);
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    std::optional<vexla::WidgetSnapshot> snapshot;
    if (input.ConsumeIntegralInRange<int>(0, 15) != 0) {
        const auto date = anyDate(input);
        const auto healthScore = input.ConsumeIntegral<std::int64_t>();
        const auto issueCount = input.ConsumeIntegral<std::int64_t>();
        const auto safeJunk =
            input.ConsumeBool() ? std::optional(input.ConsumeIntegral<std::int64_t>()) : std::nullopt;
        const auto diskTotal = input.ConsumeIntegral<std::int64_t>();
        const auto diskFree = input.ConsumeIntegral<std::int64_t>();
        const auto lastClean = input.ConsumeBool() ? std::optional(anyDate(input)) : std::nullopt;
        snapshot.emplace(date, healthScore, issueCount, safeJunk, diskTotal, diskFree, lastClean);
    }
    const bool medium = input.ConsumeBool();
    const auto scheme = input.ConsumeBool() ? ui::ColorScheme::dark : ui::ColorScheme::light;
    const auto mode = input.ConsumeBool() ? ui::RenderingMode::accented : ui::RenderingMode::fullColor;
    render(snapshot, medium, scheme, mode);
    return 0;
}

namespace {

void render(const std::optional<vexla::WidgetSnapshot>& snapshot, bool medium, ui::ColorScheme scheme,
            ui::RenderingMode mode) {
    const auto family = medium ? widgetkit::WidgetFamily::systemMedium : widgetkit::WidgetFamily::systemSmall;
    // The host's sizes less its 16 pt content margins.
    const ui::Size content{medium ? 364.0 - 32 : 170.0 - 32, 170.0 - 32};
    const auto environment = ui::EnvironmentValues().with<ui::ColorSchemeKey>(scheme);
    const ui::LayoutResult laidOut =
        ui::layout(vexla::VexlaWidgetView(snapshot, family).body(), content, environment);
    if (!(laidOut.displayList.size == content)) __builtin_trap();
    const auto frame = laidOut.root.frame;
    const double slack = 0.5;
    if (!(frame.x >= -slack && frame.y >= -slack && frame.x + frame.width <= content.width + slack &&
          frame.y + frame.height <= content.height + slack)) {
        __builtin_trap();
    }
    (void)laidOut.dumpJSON();
    ui::RenderOptions options;
    options.scale = 1;
    options.renderingMode = mode;
    if (!ui::rasterize(laidOut.displayList, options)) __builtin_trap();
}

}  // namespace
