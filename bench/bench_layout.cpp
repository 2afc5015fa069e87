// Layout alone (no drawing) of the medium demo scene, and the first-use cost of the font
// machinery.

#include <benchmark/benchmark.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include "Support/LayoutDemoScene.h"
#include "UI/FixedWidthTextMeasurer.h"
#include "UI/PangoTextMeasurer.h"
#include "UI/Text/FontConfiguration.h"
#include "UI/Views.h"

namespace {

ui::EnvironmentValues darkEnvironment() {
    ui::EnvironmentValues environment;
    environment.set<ui::ColorSchemeKey>(ui::ColorScheme::dark);
    return environment;
}

// Steady state: views built, elements made, text measured with Pango, frames placed and the
// display list produced, for the scene of stacks, five text lines, a ring and gradients. The
// measurer (and Pango's font map) live across iterations, as within one host process.
void BM_LayoutMediumScene(benchmark::State& state) {
    const ui::PangoTextMeasurer measurer;
    const ui::EnvironmentValues environment = darkEnvironment();
    for (auto _ : state) {
        ui::LayoutResult result =
            ui::layout(ui::demo::demoScene(), ui::demo::mediumSize, environment, measurer);
        benchmark::DoNotOptimize(result.displayList.commands.data());
    }
}
BENCHMARK(BM_LayoutMediumScene)->Unit(benchmark::kMicrosecond);

// The same with a new measurer each time, as for a render in a fresh layout call.
void BM_LayoutMediumSceneNewMeasurer(benchmark::State& state) {
    const ui::EnvironmentValues environment = darkEnvironment();
    for (auto _ : state) {
        const ui::PangoTextMeasurer measurer;
        ui::LayoutResult result =
            ui::layout(ui::demo::demoScene(), ui::demo::mediumSize, environment, measurer);
        benchmark::DoNotOptimize(result.displayList.commands.data());
    }
}
BENCHMARK(BM_LayoutMediumSceneNewMeasurer)->Unit(benchmark::kMicrosecond);

// The layout engine without Pango: the fixed-width measurer costs next to nothing.
void BM_LayoutMediumSceneFixedWidthText(benchmark::State& state) {
    const ui::FixedWidthTextMeasurer measurer;
    const ui::EnvironmentValues environment = darkEnvironment();
    for (auto _ : state) {
        ui::LayoutResult result =
            ui::layout(ui::demo::demoScene(), ui::demo::mediumSize, environment, measurer);
        benchmark::DoNotOptimize(result.displayList.commands.data());
    }
}
BENCHMARK(BM_LayoutMediumSceneFixedWidthText)->Unit(benchmark::kMicrosecond);

// First use of the font machinery, as a fresh process pays it: each iteration loads a new
// fontconfig configuration (font caches from disk, and the system's rule files where it is the
// system's), a new Pango font map on it, and lays out one line in each face the widget uses. The
// application's configuration is the one the program uses; the system's is what it replaced. Not
// included: loading the shared libraries and fontconfig's one-time library initialisation.
void BM_FontFirstUse(benchmark::State& state, FcConfig* (*configuration)()) {
    const ui::ResolvedFont faces[] = {
        ui::Font::caption().resolve(),
        ui::Font::caption().weight(ui::Font::Weight::medium).resolve(),
        ui::Font::caption2().weight(ui::Font::Weight::semibold).resolve(),
        ui::Font::system(17, ui::Font::Weight::bold, ui::Font::Design::rounded).resolve(),
        ui::Font::system(29.7, ui::Font::Weight::bold, ui::Font::Design::rounded).monospacedDigit().resolve(),
    };
    for (auto _ : state) {
        FcConfig* config = configuration();
        PangoFontMap* map = pango_cairo_font_map_new();
        pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config);
        FcConfigDestroy(config);  // the font map keeps its reference
        ui::pango::ContextPtr context(pango_font_map_create_context(map));
        pango_cairo_context_set_resolution(context.get(), 72.0);
        pango_context_set_round_glyph_positions(context.get(), FALSE);
        for (const ui::ResolvedFont& face : faces) {
            const ui::pango::LayoutPtr line =
                ui::pango::createLayout(context.get(), face, "181.2 GB free of 494.4 GB");
            PangoRectangle logical{};
            pango_layout_get_extents(line.get(), nullptr, &logical);
            benchmark::DoNotOptimize(logical.width);
        }
        context.reset();
        g_object_unref(map);
    }
}
BENCHMARK_CAPTURE(BM_FontFirstUse, application, ui::pango::newApplicationFontConfiguration)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK_CAPTURE(BM_FontFirstUse, system, FcInitLoadConfigAndFonts)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace
