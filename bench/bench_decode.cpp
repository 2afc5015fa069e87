// Decoding widget.json as the provider does for every request, without the file read.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <benchmark/benchmark.h>

#include "Foundation/JSONDecoder.h"
#include "Foundation/JSONEncoder.h"
#include "VexlaShared/WidgetSnapshot.h"

namespace {

// The placeholder's form: the typical content of the file.
constexpr const char* kWidgetJSON =
    R"({"date":"2024-05-01T09:30:00Z","healthScore":92,"issueCount":1,"safeJunk":4200000000,)"
    R"("diskTotal":494000000000,"diskFree":128000000000})";

void BM_DecodeSnapshot(benchmark::State& state) {
    const std::string bytes = kWidgetJSON;
    for (auto _ : state) {
        // A new decoder each time, as load(home) makes one per call.
        foundation::JSONDecoder decoder;
        decoder.dateDecodingStrategy = foundation::DateDecodingStrategy::iso8601;
        auto snapshot = decoder.decode<vexla::WidgetSnapshot>(bytes);
        benchmark::DoNotOptimize(snapshot);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_DecodeSnapshot);

void BM_EncodeSnapshot(benchmark::State& state) {
    const vexla::WidgetSnapshot snapshot = vexla::WidgetSnapshot::placeholder();
    for (auto _ : state) {
        foundation::JSONEncoder encoder;
        encoder.dateEncodingStrategy = foundation::DateEncodingStrategy::iso8601;
        auto json = encoder.encode(snapshot);
        benchmark::DoNotOptimize(json);
    }
}
BENCHMARK(BM_EncodeSnapshot);

}  // namespace

namespace {

// load(home) end to end: the safe whole-file read of a real widget.json, then decoding.
void BM_LoadSnapshot(benchmark::State& state) {
    std::string pattern = (std::filesystem::temp_directory_path() / "vexla-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::filesystem::path home = pattern;
    vexla::WidgetSnapshot::placeholder().save(home);
    for (auto _ : state) {
        auto snapshot = vexla::WidgetSnapshot::load(home);
        benchmark::DoNotOptimize(snapshot);
    }
    std::error_code error;
    std::filesystem::remove_all(home, error);
}
BENCHMARK(BM_LoadSnapshot);

}  // namespace
