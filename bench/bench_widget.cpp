// What the host pays to show the widget: one whole render of each size (layout with Pango, raster at
// scale 2, PNG encode), and one `vexla-widget render` process from start to exit with its peak
// resident memory, which must stay under 30 MB.
//
// The process benchmark runs the vexla-widget built beside this binary (../VexlaWidget/vexla-widget),
// or the one named by $VEXLA_WIDGET_BINARY.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "UI/PNGEncoder.h"
#include "UI/PangoTextMeasurer.h"
#include "UI/Renderer.h"
#include "VexlaShared/WidgetSnapshot.h"
#include "VexlaShared/WidgetView.h"
#include "WidgetKit/Extension/WidgetContainer.h"

namespace {

using widgetkit::WidgetFamily;

constexpr const char* kSnapshotJSON =
    R"({"date":"2026-03-02T09:41:00Z","healthScore":87,"issueCount":3,"safeJunk":6380000000,)"
    R"("diskTotal":994662584320,"diskFree":312400000000})";

vexla::WidgetSnapshot sampleSnapshot() {
    return vexla::WidgetSnapshot(foundation::Date::now(), 87, 3, 6'380'000'000, 994'662'584'320,
                                 312'400'000'000, std::nullopt);
}

// Layout, raster and PNG encode, as `render` does them, with the picture kept in memory.
std::size_t renderOnce(const widgetkit::WidgetContainer& container, const ui::TextMeasurer& measurer,
                       std::vector<unsigned char>& png) {
    const widgetkit::WidgetRendering rendering =
        container.render(vexla::VexlaWidgetView(sampleSnapshot(), container.family()), measurer);
    const std::optional<ui::Bitmap> bitmap = ui::rasterize(rendering.displayList, container.renderOptions(2));
    if (!bitmap) return 0;
    png.clear();
    ui::writePNG(*bitmap, [&png](std::span<const unsigned char> chunk) {
        png.insert(png.end(), chunk.begin(), chunk.end());
        return true;
    });
    return png.size();
}

void BM_WholeRender(benchmark::State& state, WidgetFamily family) {
    const widgetkit::WidgetContainer container = *widgetkit::WidgetContainer::forFamily(family);
    const ui::PangoTextMeasurer measurer;
    std::vector<unsigned char> png;
    png.reserve(1 << 20);
    // Fonts are loaded on first use in a process; the steady state is what each reload costs.
    renderOnce(container, measurer, png);
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = renderOnce(container, measurer, png);
        benchmark::DoNotOptimize(bytes);
    }
    if (bytes == 0) state.SkipWithError("rendering failed");
    state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK_CAPTURE(BM_WholeRender, small, WidgetFamily::systemSmall)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WholeRender, medium, WidgetFamily::systemMedium)->Unit(benchmark::kMillisecond);

// Just the layout of the medium widget (views built, measured and placed, display list made).
void BM_LayoutMedium(benchmark::State& state) {
    const widgetkit::WidgetContainer container =
        *widgetkit::WidgetContainer::forFamily(WidgetFamily::systemMedium);
    const ui::PangoTextMeasurer measurer;
    benchmark::DoNotOptimize(
        container.render(vexla::VexlaWidgetView(sampleSnapshot(), container.family()), measurer));
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            container.render(vexla::VexlaWidgetView(sampleSnapshot(), container.family()), measurer));
    }
}
BENCHMARK(BM_LayoutMedium)->Unit(benchmark::kMillisecond);

std::filesystem::path widgetBinary() {
    if (const char* named = std::getenv("VEXLA_WIDGET_BINARY"); named != nullptr && *named != '\0')
        return named;
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return self.parent_path().parent_path() / "VexlaWidget" / "vexla-widget";
}

// A folder with the snapshot file and room for the picture, removed afterwards.
class ScratchFolder {
  public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vexla-bench-render-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) return;
        path_ = pattern;
        std::ofstream(path_ / "widget.json", std::ios::binary) << kSnapshotJSON;
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() {
        std::error_code error;
        if (!path_.empty()) std::filesystem::remove_all(path_, error);
    }
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// One process: `render --family F --snapshot FILE --out FILE.png`. Its peak resident set comes from
// the kernel's accounting of the reaped child (wait4), so nothing is sampled and nothing missed.
void BM_RenderProcess(benchmark::State& state, const char* family) {
    const std::filesystem::path binary = widgetBinary();
    const ScratchFolder scratch;
    if (scratch.path().empty() || !std::filesystem::exists(binary)) {
        state.SkipWithError(("no vexla-widget at " + binary.string()).c_str());
        return;
    }
    const std::string snapshot = (scratch.path() / "widget.json").string();
    const std::string out = (scratch.path() / "widget.png").string();
    const std::vector<std::string> arguments{binary.string(), "render", "--family", family,
                                             "--snapshot",    snapshot, "--out",    out};
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    long peakKilobytes = 0;
    for (auto _ : state) {
        const pid_t pid = fork();
        if (pid == 0) {
            const int devNull = open("/dev/null", O_WRONLY);
            dup2(devNull, STDOUT_FILENO);
            dup2(devNull, STDERR_FILENO);
            execv(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        rusage usage{};
        if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            state.SkipWithError("vexla-widget render failed");
            return;
        }
        peakKilobytes = std::max(peakKilobytes, usage.ru_maxrss);
    }
    state.counters["peak_rss_MB"] = static_cast<double>(peakKilobytes) / 1024.0;
    if (peakKilobytes >= 30 * 1024) state.SkipWithError("peak resident memory is 30 MB or more");
}
BENCHMARK_CAPTURE(BM_RenderProcess, small, "small")->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(BM_RenderProcess, medium, "medium")->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
