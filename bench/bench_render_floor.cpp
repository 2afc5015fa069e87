// The widget drawn as hosts draw it: layout, raster at scale 2 and PNG, on a fresh thread (its Pango
// font map, context, measurer and caches new, as in a new extension) and again on a thread that has
// drawn before; and both sizes redrawn by a kept extension, as a long-lived host asks for them. Each
// reports the fontset rounds Pango ran per iteration (fontset_rounds.h). Then the PNG encoder on
// the medium picture, against each single filter at its settings.
#include <benchmark/benchmark.h>
#include <png.h>
#include <zlib.h>

#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "Support/InProcessExtension.h"
#include "UI/Renderer.h"
#include "VexlaShared/WidgetSnapshot.h"
#include "VexlaShared/WidgetView.h"
#include "VexlaWidget/VexlaWidget.h"
#include "WidgetKit/Extension/WidgetContainer.h"
#include "fontset_rounds.h"

namespace {

using widgetkit::WidgetFamily;

constexpr std::string_view kRecord =
    R"({"date":"2026-03-02T09:41:00Z","healthScore":87,"issueCount":3,"safeJunk":6380000000,)"
    R"("diskTotal":994662584320,"diskFree":312400000000})";

vexla::WidgetSnapshot sampleSnapshot() {
    return vexla::WidgetSnapshot(foundation::Date::fromTimeIntervalSince1970(1772444460), 87, 3,
                                 6'380'000'000, 994'662'584'320, 312'400'000'000, std::nullopt);
}

// Layout with this thread's own text machinery, raster and PNG, the file kept in memory.
std::size_t drawToPNG(WidgetFamily family, std::string& png) {
    const std::optional<widgetkit::WidgetContainer> container = widgetkit::WidgetContainer::forFamily(family);
    if (!container) return 0;
    const widgetkit::WidgetRendering rendering =
        container->render(vexla::VexlaWidgetView(sampleSnapshot(), family));
    png.clear();
    const bool ok =
        ui::writeRendering(rendering.displayList, container->renderOptions(2), ui::OutputFormat::png,
                           [&png](std::span<const unsigned char> chunk) {
                               png.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
                               return true;
                           });
    return ok ? png.size() : 0;
}

void report(benchmark::State& state, long rounds, std::size_t bytes) {
    if (bytes == 0) state.SkipWithError("drawing failed");
    state.counters["fontset_rounds"] =
        benchmark::Counter(static_cast<double>(rounds), benchmark::Counter::kAvgIterations);
    state.counters["png_bytes"] = static_cast<double>(bytes);
}

// Everything a first drawing in a thread pays; fontconfig's configuration is loaded once per
// process and is not part of it (BM_RenderProcess has the whole command).
void BM_DrawOnFreshThread(benchmark::State& state, WidgetFamily family) {
    std::string png;
    png.reserve(1 << 20);
    long rounds = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::thread worker([&] {
            const long before = bench::fontsetRounds();
            bytes = drawToPNG(family, png);
            rounds += bench::fontsetRounds() - before;
        });
        worker.join();
    }
    report(state, rounds, bytes);
}
BENCHMARK_CAPTURE(BM_DrawOnFreshThread, small, WidgetFamily::systemSmall)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawOnFreshThread, medium, WidgetFamily::systemMedium)->Unit(benchmark::kMillisecond);

// The same drawing again on a thread that has drawn it before.
void BM_DrawAgain(benchmark::State& state, WidgetFamily family) {
    std::string png;
    png.reserve(1 << 20);
    drawToPNG(family, png);
    const long before = bench::fontsetRounds();
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = drawToPNG(family, png);
        benchmark::DoNotOptimize(bytes);
    }
    report(state, bench::fontsetRounds() - before, bytes);
}
BENCHMARK_CAPTURE(BM_DrawAgain, small, WidgetFamily::systemSmall)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawAgain, medium, WidgetFamily::systemMedium)->Unit(benchmark::kMillisecond);

widgetkit::RenderRequest redrawOf(WidgetFamily family, widgetkit::PictureFormat format) {
    return widgetkit::RenderRequest{{},
                                    family,
                                    widgetkit::GivenRecord{std::string(kRecord), "widget.json"},
                                    widgetkit::DrawingRequest{format, 2, {}, false}};
}

// Both sizes redrawn by an extension that has drawn them before, as `run` (PNG files) and `show`
// (pixels for the windows) ask for them; the requests and replies go through the wire encoding.
void BM_HostRedrawsBothSizes(benchmark::State& state, widgetkit::PictureFormat format) {
    const auto session = host_test::inProcessExtension(vexla::VexlaWidgets().body());
    const widgetkit::RenderRequest small = redrawOf(WidgetFamily::systemSmall, format);
    const widgetkit::RenderRequest medium = redrawOf(WidgetFamily::systemMedium, format);
    std::size_t bytes = 0;
    const auto ask = [&](const widgetkit::RenderRequest& request) {
        const auto result = session->ask(request);
        const auto* reply = std::get_if<widgetkit::RenderReply>(&result);
        if (reply == nullptr) return false;
        bytes += reply->picture.size();
        return true;
    };
    if (!ask(small) || !ask(medium)) {
        state.SkipWithError("the extension failed");
        return;
    }
    const long before = bench::fontsetRounds();
    for (auto _ : state) {
        bytes = 0;
        if (!ask(small) || !ask(medium)) {
            state.SkipWithError("the extension failed");
            return;
        }
    }
    state.counters["fontset_rounds"] = benchmark::Counter(
        static_cast<double>(bench::fontsetRounds() - before), benchmark::Counter::kAvgIterations);
    state.counters["picture_bytes"] = static_cast<double>(bytes);
}
BENCHMARK_CAPTURE(BM_HostRedrawsBothSizes, png, widgetkit::PictureFormat::png)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostRedrawsBothSizes, pixels, widgetkit::PictureFormat::pixels)
    ->Unit(benchmark::kMillisecond);

// The medium widget's pixels, as PNG encoders get them.
std::optional<ui::Bitmap> mediumBitmap() {
    const std::optional<widgetkit::WidgetContainer> container =
        widgetkit::WidgetContainer::forFamily(WidgetFamily::systemMedium);
    if (!container) return std::nullopt;
    const widgetkit::WidgetRendering rendering =
        container->render(vexla::VexlaWidgetView(sampleSnapshot(), WidgetFamily::systemMedium));
    return ui::rasterize(rendering.displayList, container->renderOptions(2));
}

// The encoder as shipped.
void BM_EncodeWidgetPNG(benchmark::State& state) {
    const std::optional<ui::Bitmap> bitmap = mediumBitmap();
    if (!bitmap) {
        state.SkipWithError("rasterising failed");
        return;
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        const bool ok = ui::writePNG(*bitmap, [&bytes](std::span<const unsigned char> chunk) {
            bytes += chunk.size();
            return true;
        });
        benchmark::DoNotOptimize(ok);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeWidgetPNG)->Unit(benchmark::kMillisecond);

// The same settings (zlib level 1, run-length matching) with each single filter, on the same
// pixels unpremultiplied: what the encoder's filter was chosen by.
void countBytes(png_structp png, png_bytep /*data*/, std::size_t length) {
    *static_cast<std::size_t*>(png_get_io_ptr(png)) += length;
}
void flushNothing(png_structp /*png*/) {}

void BM_PNGFilter(benchmark::State& state, int filter) {
    const std::optional<ui::Bitmap> bitmap = mediumBitmap();
    if (!bitmap) {
        state.SkipWithError("rasterising failed");
        return;
    }
    std::vector<std::vector<unsigned char>> rows;
    for (int y = 0; y < bitmap->height(); ++y) {
        std::vector<unsigned char> row;
        for (int x = 0; x < bitmap->width(); ++x) {
            const ui::RGBA c = bitmap->pixel(x, y).value_or(ui::RGBA{});
            for (const double channel : {c.red, c.green, c.blue, c.alpha}) {
                row.push_back(static_cast<unsigned char>(std::lround(channel * 255)));
            }
        }
        rows.push_back(std::move(row));
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_set_write_fn(png, &bytes, countBytes, flushNothing);
        png_set_compression_level(png, 1);
        png_set_compression_strategy(png, Z_RLE);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, filter);
        png_set_IHDR(png, info, static_cast<png_uint_32>(bitmap->width()),
                     static_cast<png_uint_32>(bitmap->height()), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (std::vector<unsigned char>& row : rows) png_write_row(png, row.data());
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK_CAPTURE(BM_PNGFilter, sub, PNG_FILTER_SUB)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PNGFilter, up, PNG_FILTER_UP)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PNGFilter, avg, PNG_FILTER_AVG)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PNGFilter, paeth, PNG_FILTER_PAETH)->Unit(benchmark::kMillisecond);

}  // namespace
