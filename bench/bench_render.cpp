// Rendering costs of the medium widget picture: rasterising at scale 2, PNG encoding, SVG and
// PDF documents, and the conic-gradient raster of the ring alone.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <numbers>
#include <optional>
#include <vector>

#include "Support/RenderSampleScene.h"
#include "UI/ConicGradient.h"
#include "UI/Renderer.h"

namespace {

void BM_RasterMediumScene(benchmark::State& state) {
    const ui::DisplayList scene = ui::sample::mediumScene();
    const ui::RenderOptions options{.scale = 2};
    benchmark::DoNotOptimize(ui::rasterize(scene, options));  // first use of fonts is not steady state
    for (auto _ : state) {
        std::optional<ui::Bitmap> bitmap = ui::rasterize(scene, options);
        benchmark::DoNotOptimize(bitmap);
    }
}
BENCHMARK(BM_RasterMediumScene)->Unit(benchmark::kMillisecond);

void BM_EncodePNG(benchmark::State& state) {
    const std::optional<ui::Bitmap> bitmap =
        ui::rasterize(ui::sample::mediumScene(), ui::RenderOptions{.scale = 2});
    if (!bitmap) {
        state.SkipWithError("rasterising failed");
        return;
    }
    std::vector<unsigned char> output;
    output.reserve(1 << 20);
    std::size_t bytes = 0;
    for (auto _ : state) {
        output.clear();
        const bool ok = ui::writePNG(*bitmap, [&](std::span<const unsigned char> chunk) {
            output.insert(output.end(), chunk.begin(), chunk.end());
            return true;
        });
        benchmark::DoNotOptimize(ok);
        bytes = output.size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodePNG)->Unit(benchmark::kMillisecond);

// Vector documents of the same picture: everything but the ring's gradient stays vectors.
void writeVectorDocument(benchmark::State& state, ui::OutputFormat format) {
    const ui::DisplayList scene = ui::sample::mediumScene();
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        const bool ok =
            ui::writeRendering(scene, ui::RenderOptions{}, format, [&](std::span<const unsigned char> chunk) {
                bytes += chunk.size();
                return true;
            });
        benchmark::DoNotOptimize(ok);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
void BM_WriteSVGMediumScene(benchmark::State& state) {
    writeVectorDocument(state, ui::OutputFormat::svg);
}
void BM_WritePDFMediumScene(benchmark::State& state) {
    writeVectorDocument(state, ui::OutputFormat::pdf);
}
BENCHMARK(BM_WriteSVGMediumScene)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePDFMediumScene)->Unit(benchmark::kMillisecond);

// The ring's conic gradient over its stroke's device box at scale 2 (about 194 × 194 pixels).
void BM_ConicRaster(benchmark::State& state) {
    const ui::Point center{62, 85};
    const double end = 0.92 * 2 * std::numbers::pi;
    const ui::ConicPaint paint{center, 0, end, {{0, {0.19, 0.82, 0.35, 0.5}}, {1, {0.19, 0.82, 0.35, 1}}}};
    const int side = 194;
    // User space rotated by −90° about the centre, then scaled to pixels of a box around the ring.
    const ui::Affine toDevice =
        ui::Affine{2, 0, 0, 2, 0, 0}.concatenating(ui::sample::rotation(-std::numbers::pi / 2, center));
    const ui::Affine toRaster =
        ui::Affine::translation(-(center.x * 2 - side / 2.0), -(center.y * 2 - side / 2.0))
            .concatenating(toDevice);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(side) * side);
    for (auto _ : state) {
        const bool ok = ui::rasterizeConic(paint, toRaster, pixels, side, side, side);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_ConicRaster)->Unit(benchmark::kMicrosecond);

}  // namespace
