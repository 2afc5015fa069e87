// What a timeline request costs next to the system calls it cannot do without: reading widget.json
// (open, fstat, read, close), one statvfs("/") and two clock reads.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include "VexlaShared/WidgetSnapshot.h"
#include "VexlaWidget/VexlaWidget.h"

namespace {

using vexla::Entry;
using vexla::Provider;

// The placeholder's form, as the main application writes it.
constexpr const char* kSnapshotJSON =
    R"({"date":"2024-05-01T09:30:00Z","healthScore":92,"issueCount":1,"safeJunk":4200000000,)"
    R"("diskTotal":494000000000,"diskFree":128000000000})";

// A home folder holding a real widget.json, removed afterwards.
class BenchmarkHome {
  public:
    BenchmarkHome() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vexla-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            return;
        }
        path_ = pattern;
        std::filesystem::create_directories(vexla::WidgetSnapshot::file(path_).parent_path());
        std::ofstream(vexla::WidgetSnapshot::file(path_), std::ios::binary) << kSnapshotJSON;
    }
    BenchmarkHome(const BenchmarkHome&) = delete;
    BenchmarkHome& operator=(const BenchmarkHome&) = delete;
    ~BenchmarkHome() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// The one home both sides read, so the request and the bare calls open the very same file.
const BenchmarkHome& sharedHome() {
    static const BenchmarkHome home;
    return home;
}

// The provider's own timeline request with the home folder swapped for the benchmark's: the file
// read, the decode, the probe of "/", both clock reads and the completion, as in production. Only the
// user-database lookup of the real home is left out (measured on its own below).
void BM_TimelineRequest(benchmark::State& state) {
    vexla::EntrySources sources = Provider::systemSources();
    sources.home = [path = sharedHome().path()] { return path; };
    const widgetkit::TimelineProviderContext context;
    std::int64_t score = 0;
    for (auto _ : state) {
        Provider::getTimeline(
            context,
            [&score](widgetkit::Timeline<Entry> timeline) {
                score +=
                    timeline.entries.front().snapshot ? timeline.entries.front().snapshot->healthScore : -1;
            },
            sources);
    }
    benchmark::DoNotOptimize(score);
    if (score != 92 * static_cast<std::int64_t>(state.iterations())) {
        state.SkipWithError("the timeline did not carry the stored snapshot");
    }
}
BENCHMARK(BM_TimelineRequest);

// The same system calls, bare: what any reader of the file and the volume must pay. The open takes
// the request's flags; one read takes the whole file, as the request's read does.
void BM_BareSystemCalls(benchmark::State& state) {
    const std::string file = vexla::WidgetSnapshot::file(sharedHome().path()).string();
    char buffer[4096];
    ssize_t count = 0;
    for (auto _ : state) {
        const int descriptor = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        struct stat status {};
        ::fstat(descriptor, &status);
        count = ::read(descriptor, buffer, sizeof buffer);
        ::close(descriptor);
        struct statvfs volume {};
        ::statvfs("/", &volume);
        timespec entryDate{};
        timespec reloadDate{};
        ::clock_gettime(CLOCK_REALTIME, &entryDate);
        ::clock_gettime(CLOCK_REALTIME, &reloadDate);
        benchmark::DoNotOptimize(count);
        benchmark::DoNotOptimize(volume.f_bavail);
        benchmark::DoNotOptimize(reloadDate.tv_nsec);
    }
    // Checked once, outside the timed loop: the calls measured must have read the real file.
    if (count != static_cast<ssize_t>(std::char_traits<char>::length(kSnapshotJSON))) {
        state.SkipWithError("the bare calls did not read the whole widget.json");
    }
}
BENCHMARK(BM_BareSystemCalls);

// What the real request adds on top: the real home from the user database.
void BM_RealHomeLookup(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(vexla::WidgetSnapshot::realHome());
    }
}
BENCHMARK(BM_RealHomeLookup);

// The provider exactly as the host calls it, against the real home of the user running the
// benchmark. A widget.json is put there only if there is none, and removed afterwards with any folder
// made for it; an existing one is measured as it is and left alone.
void BM_TimelineRequestRealHome(benchmark::State& state) {
    const std::filesystem::path file = vexla::WidgetSnapshot::file(vexla::WidgetSnapshot::realHome());
    std::error_code error;
    std::optional<std::filesystem::path> firstMadeFolder;
    const bool existed = std::filesystem::exists(file, error);
    if (!existed) {
        for (std::filesystem::path folder = file.parent_path(); !std::filesystem::exists(folder, error);
             folder = folder.parent_path()) {
            firstMadeFolder = folder;
        }
        std::filesystem::create_directories(file.parent_path(), error);
        std::ofstream(file, std::ios::binary) << kSnapshotJSON;
    }
    const Provider provider;
    const widgetkit::TimelineProviderContext context;
    bool sawSnapshot = true;
    for (auto _ : state) {
        provider.getTimeline(context, [&sawSnapshot](widgetkit::Timeline<Entry> timeline) {
            sawSnapshot = sawSnapshot && timeline.entries.front().snapshot.has_value();
        });
    }
    if (!existed) {
        std::filesystem::remove(file, error);
        if (firstMadeFolder) {
            std::filesystem::remove_all(*firstMadeFolder, error);
        }
    }
    if (!sawSnapshot) {
        state.SkipWithError("the real home's widget.json did not decode");
    }
}
BENCHMARK(BM_TimelineRequestRealHome);

}  // namespace
