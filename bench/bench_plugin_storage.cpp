// Saving and loading a large layer stack, next to plain snappy on the same raw
// stream: how much the serialisation and decoding add to the compression itself.
//
// Stack: 1,000,000 vertices, two groups of four leaf layers, every leaf with 8
// influence columns; each vertex carries three non-zero weights per leaf (summing
// to 1), the rest are 0, as painted layers usually look.
#include "host/layer_data_format.h"

#include "engine/skin_layer_manager.h"

#include <benchmark/benchmark.h>
#include <snappy.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace velane;
using namespace velane::layerdata;

namespace {

constexpr uint32_t kVertices = 1000000;
constexpr int kLeaves = 8;
constexpr int kInfluences = 8;

// A linear congruential step: unsigned overflow wraps it modulo 2^32, and the shift drops the low
// 8 bits, which repeat with short periods.
uint32_t nextRandom(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

void buildStack(SkinLayerManager& manager) {
    manager.setVertexCount(kVertices);
    // A fixed seed gives the same stack, and so the same payload sizes, on every run.
    uint32_t state = 12345;
    // The two groups are given no weights of their own.
    Layer* groups[2];
    for (int g = 0; g < 2; ++g) {
        groups[g] = manager.createLayer();
        groups[g]->setParent(manager.root, -1);
    }
    // Leaves 0 to 3 go under group 0 and leaves 4 to 7 under group 1.
    for (int l = 0; l < kLeaves; ++l) {
        Layer* leaf = manager.createLayer();
        leaf->name = "leaf " + std::to_string(l);
        leaf->setParent(groups[l / 4], -1);
        LayerWeights& w = leaf->weights;
        w.reserveColumns(kInfluences);
        for (int i = 0; i < kInfluences; ++i)
            w.ensureColumn(l * 2 + i);
        for (uint32_t v = 0; v < kVertices; ++v) {
            float* row = w.row(v);
            const float a = float(nextRandom(state) % 1000) / 1000.0f;
            // b takes a share of what a leaves, so a + b stays at most 1; for a = 0.5 and a draw
            // of 500, b = 0.25 and the third weight is 0.25.
            const float b = (1.0f - a) * float(nextRandom(state) % 1000) / 1000.0f;
            const uint32_t first = nextRandom(state) % kInfluences;
            row[first] = a;
            row[(first + 1) % kInfluences] = b;
            // The offsets 0, 1 and 3 modulo 8 are always three different positions.
            row[(first + 3) % kInfluences] = 1.0f - a - b;
        }
    }
}

struct Shared {
    SkinLayerManager manager;
    Bytes raw;
    Bytes payload;
    // Both streams are made once: raw sets the byte count for throughput, and payload is what the
    // load and uncompress benchmarks read.
    Shared() {
        buildStack(manager);
        raw = writeRawStream(manager);
        payload = writePayload(manager);
    }
};

Shared& shared() {
    static Shared s;
    return s;
}

void BM_SaveStack(benchmark::State& state) {
    Shared& s = shared();
    for (auto _ : state) {
        Bytes payload = writePayload(s.manager);
        benchmark::DoNotOptimize(payload.data());
    }
    // Every benchmark counts the raw stream's size, so their throughputs compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.raw.size()));
    state.counters["raw_MB"] = double(s.raw.size()) / 1e6;
    state.counters["compressed_MB"] = double(s.payload.size()) / 1e6;
}

void BM_LoadStack(benchmark::State& state) {
    Shared& s = shared();
    for (auto _ : state) {
        state.PauseTiming();
        // Creating and destroying the target manager is kept out of the timing, so only decoding
        // is measured.
        auto target = std::make_unique<SkinLayerManager>();
        state.ResumeTiming();
        // An empty string means the decode succeeded.
        const std::string error = decodePayload(kWrittenVersion, s.payload.data(), s.payload.size(), *target);
        if (!error.empty())
            state.SkipWithError(error.c_str());
        state.PauseTiming();
        target.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.raw.size()));
}

void BM_SnappyCompressOnly(benchmark::State& state) {
    Shared& s = shared();
    for (auto _ : state) {
        // The output buffer is allocated inside the timed loop, at the largest size compression
        // can produce.
        std::unique_ptr<char[]> out(new char[snappy::MaxCompressedLength(s.raw.size())]);
        std::size_t length = 0;
        snappy::RawCompress(s.raw.data(), s.raw.size(), out.get(), &length);
        benchmark::DoNotOptimize(out.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.raw.size()));
}

void BM_SnappyUncompressOnly(benchmark::State& state) {
    Shared& s = shared();
    for (auto _ : state) {
        std::size_t length = 0;
        // Reads the uncompressed length stored at the front of the compressed data, to size the
        // output buffer.
        snappy::GetUncompressedLength(s.payload.data(), s.payload.size(), &length);
        std::unique_ptr<char[]> out(new char[length]);
        if (!snappy::RawUncompress(s.payload.data(), s.payload.size(), out.get()))
            state.SkipWithError("uncompress");
        benchmark::DoNotOptimize(out.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.raw.size()));
}

BENCHMARK(BM_SaveStack)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SnappyCompressOnly)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LoadStack)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SnappyUncompressOnly)->Unit(benchmark::kMillisecond)->Iterations(5);

// Prints the usual table and remembers the wall and CPU time per iteration of
// every run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Keyed by benchmark name, this holds wall and CPU seconds per iteration.
    std::map<std::string, std::pair<double, double>> seconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        // Runs that failed or have no iterations are skipped, so the division never divides by
        // zero.
        for (const Run& run : runs)
            if (!run.error_occurred && run.iterations > 0)
                seconds[run.benchmark_name()] = {run.real_accumulated_time / double(run.iterations),
                                                 run.cpu_accumulated_time / double(run.iterations)};
        // Passes the runs on, so the usual console table is still printed.
        ConsoleReporter::ReportRuns(runs);
    }
};

void printRatio(const RatioReporter& r, const char* what, const std::string& ours, const std::string& plain) {
    auto a = r.seconds.find(ours), b = r.seconds.find(plain);
    // If a run is missing, for example filtered out, or its reference time is not positive,
    // nothing is printed.
    if (a == r.seconds.end() || b == r.seconds.end() || b->second.first <= 0 || b->second.second <= 0)
        return;
    std::printf(
        "%s: wall %.1f ms against %.1f ms for snappy alone, ratio %.2f; cpu %.1f ms against %.1f ms, ratio %.2f\n",
        what, a->second.first * 1e3, b->second.first * 1e3, a->second.first / b->second.first, a->second.second * 1e3,
        b->second.second * 1e3, a->second.second / b->second.second);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names carry the "/iterations:5" suffix that the Iterations(5) registrations add.
    printRatio(reporter, "save (serialise and compress)", "BM_SaveStack/iterations:5",
               "BM_SnappyCompressOnly/iterations:5");
    printRatio(reporter, "load (uncompress and decode)", "BM_LoadStack/iterations:5",
               "BM_SnappyUncompressOnly/iterations:5");
    benchmark::Shutdown();
    return 0;
}
