// The host's two ways to trust a PNG from the extension: check the extension's file strictly
// (inflate every row, every CRC), or take the checked pixels and encode the PNG itself (what the
// extension's writer does: un-premultiply, filter, deflate). Both for the medium widget at the
// scales the desktop uses, and the SVG and PDF checks beside them.

#include <benchmark/benchmark.h>

#include <optional>
#include <span>
#include <string>

#include "Support/RenderSampleScene.h"
#include "UI/PNGEncoder.h"
#include "UI/Renderer.h"
#include "WidgetKit/Host/Client/PictureChecks.h"

namespace {

std::optional<ui::Bitmap> mediumBitmap(double scale) {
    return ui::rasterize(ui::sample::mediumScene(), ui::RenderOptions{.scale = scale});
}

std::string encoded(const ui::Bitmap& bitmap) {
    std::string bytes;
    ui::writePNG(bitmap, [&bytes](std::span<const unsigned char> chunk) {
        bytes.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
        return true;
    });
    return bytes;
}

void BM_HostChecksExtensionPNG(benchmark::State& state) {
    const std::optional<ui::Bitmap> bitmap = mediumBitmap(static_cast<double>(state.range(0)));
    if (!bitmap) {
        state.SkipWithError("cannot draw");
        return;
    }
    const std::string png = encoded(*bitmap);
    for (auto _ : state) {
        benchmark::DoNotOptimize(widgetkit::pngFault(png, bitmap->width(), bitmap->height()));
    }
    state.SetLabel(std::to_string(png.size()) + " bytes sent");
}
BENCHMARK(BM_HostChecksExtensionPNG)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_HostEncodesPNGFromPixels(benchmark::State& state) {
    const std::optional<ui::Bitmap> bitmap = mediumBitmap(static_cast<double>(state.range(0)));
    if (!bitmap) {
        state.SkipWithError("cannot draw");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(encoded(*bitmap));
    }
    state.SetLabel(std::to_string(bitmap->premultipliedPixels().size_bytes()) + " bytes sent");
}
BENCHMARK(BM_HostEncodesPNGFromPixels)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_HostChecksSVG(benchmark::State& state) {
    const ui::DisplayList scene = ui::sample::mediumScene();
    std::string svg;
    ui::writeRendering(scene, ui::RenderOptions{.scale = 2}, ui::OutputFormat::svg,
                       [&svg](std::span<const unsigned char> chunk) {
                           svg.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
                           return true;
                       });
    for (auto _ : state) benchmark::DoNotOptimize(widgetkit::svgFault(svg));
}
BENCHMARK(BM_HostChecksSVG)->Unit(benchmark::kMillisecond);

void BM_HostChecksPDF(benchmark::State& state) {
    ui::DisplayList scene = ui::sample::mediumScene();
    scene.commands.emplace_back(ui::LinkRegion{{0, 0, 364, 170}, "vexlamac://open/health"});
    std::string pdf;
    ui::writeRendering(scene, ui::RenderOptions{.scale = 2}, ui::OutputFormat::pdf,
                       [&pdf](std::span<const unsigned char> chunk) {
                           pdf.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
                           return true;
                       });
    const std::vector<std::string> schemes{"vexlamac"};
    for (auto _ : state) benchmark::DoNotOptimize(widgetkit::pdfFault(pdf, schemes));
}
BENCHMARK(BM_HostChecksPDF)->Unit(benchmark::kMillisecond);

}  // namespace
