// Decoding a snapshot that carries members the record does not know: the duplicate check and the
// key lookups take different paths for objects of up to 8, up to 16 and more members.
#include <string>

#include <benchmark/benchmark.h>

#include "Foundation/JSONDecoder.h"
#include "VexlaShared/WidgetSnapshot.h"

namespace {

std::string snapshotWithUnknownMembers(int count) {
    std::string json = R"({"date":"2024-05-01T09:30:00Z","healthScore":92,"issueCount":1,)";
    for (int i = 0; i < count; ++i) json.append("\"extra").append(std::to_string(i)).append("\":0,");
    json.append(R"("safeJunk":4200000000,"diskTotal":494000000000,"diskFree":128000000000})");
    return json;
}

void BM_DecodeSnapshotWithUnknownMembers(benchmark::State& state) {
    const std::string bytes = snapshotWithUnknownMembers(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        foundation::JSONDecoder decoder;
        decoder.dateDecodingStrategy = foundation::DateDecodingStrategy::iso8601;
        auto snapshot = decoder.decode<vexla::WidgetSnapshot>(bytes);
        if (!snapshot) state.SkipWithError("not decoded");
        benchmark::DoNotOptimize(snapshot);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes.size()));
}
// 6 + 2 members: gathered; 6 + 8: checked pairwise; 6 + 40: sorted.
BENCHMARK(BM_DecodeSnapshotWithUnknownMembers)->Arg(2)->Arg(8)->Arg(40);

// The decode that describes its failure: as fast as the plain one on a good record (arg 0); on a bad
// one (arg 1, the last key's value of the wrong type) it pays for a second pass over the text.
void BM_DecodeSnapshotDescribingFailure(benchmark::State& state) {
    std::string bytes = snapshotWithUnknownMembers(8);
    if (state.range(0) == 1) bytes.replace(bytes.find("128000000000"), 12, "\"128 GB\"");
    for (auto _ : state) {
        foundation::JSONDecoder decoder;
        decoder.dateDecodingStrategy = foundation::DateDecodingStrategy::iso8601;
        foundation::DecodingFailure failure;
        auto snapshot = decoder.decode<vexla::WidgetSnapshot>(bytes, failure);
        if (snapshot.has_value() == (state.range(0) == 1)) state.SkipWithError("unexpected result");
        benchmark::DoNotOptimize(snapshot);
        benchmark::DoNotOptimize(failure);
    }
}
BENCHMARK(BM_DecodeSnapshotDescribingFailure)->Arg(0)->Arg(1);

}  // namespace
