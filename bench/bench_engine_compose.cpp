// Composition speed of the layer engine, set against this machine's streaming
// memory bandwidth: full recomposition of 1,000,000 vertices with 16
// influences in 8 leaf layers under 2 groups, and an incremental
// recomposition of 10,000 scattered vertices of the same tree.

#include "engine/skin_layer_manager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

using namespace velane;

namespace {

constexpr uint32_t kVertices = 1000000;
constexpr int kInfluences = 16;
constexpr int kLeaves = 8;
constexpr int kGroups = 2;

// Best of several copies of a buffer far larger than the caches, split over
// the same threads the composition uses.
double measureCopyBandwidth(ParallelRunner& runner, uint32_t slices) {
    const size_t bytes = size_t(256) << 20;
    std::vector<char> src(bytes, 1), dst(bytes, 0);
    const size_t slice = bytes / slices;
    double best = 0.0;
    for (int i = 0; i < 6; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        runner.run(slices, [&](uint32_t s) { std::memcpy(dst.data() + s * slice, src.data() + s * slice, slice); });
        auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(dst.data());
        double seconds = std::chrono::duration<double>(t1 - t0).count();
        best = std::max(best, 2.0 * static_cast<double>(slice * slices) / seconds);
    }
    return best;
}

struct Fixture {
    ThreadRunner runner;
    SkinLayerManager manager{nullptr, &runner};
    std::vector<Layer*> leaves;
    std::vector<Layer*> groups;
    std::vector<uint32_t> scattered;

    Fixture() {
        std::mt19937 rng(42);
        std::uniform_int_distribution<int> influence(0, kInfluences - 1);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        manager.setVertexCount(kVertices);
        manager.root->weights.reserveColumns(kInfluences);
        for (int g = 0; g < kGroups; ++g) {
            Layer* group = manager.createLayer();
            group->setParent(manager.root, -1);
            group->opacity = g == 0 ? 1.0f : 0.7f;
            groups.push_back(group);
            for (int l = 0; l < kLeaves / kGroups; ++l) {
                Layer* leaf = manager.createLayer();
                leaf->setParent(group, -1);
                leaf->opacity = l == 0 ? 1.0f : 0.5f + 0.1f * static_cast<float>(l);
                leaf->weights.reserveColumns(kInfluences);
                for (int i = 0; i < kInfluences; ++i)
                    leaf->weights.ensureColumn(i);
                for (uint32_t v = 0; v < kVertices; ++v) {
                    float* row = leaf->weights.row(v);
                    float total = 0.0f;
                    for (int k = 0; k < 4; ++k) {
                        float w = unit(rng);
                        row[influence(rng)] += w;
                        total += w;
                    }
                    float scale = (v % 5 == 0 ? 0.6f : 1.0f) / total; // some rows partly transparent
                    for (int i = 0; i < kInfluences; ++i)
                        row[i] *= scale;
                }
                leaves.push_back(leaf);
            }
        }
        manager.flush();
        std::vector<uint32_t> all(kVertices);
        for (uint32_t v = 0; v < kVertices; ++v)
            all[v] = v;
        std::shuffle(all.begin(), all.end(), rng);
        scattered.assign(all.begin(), all.begin() + 10000);
    }

    // Bytes of layer, group and root rows a full recomposition touches.
    double touchedBytes() const {
        double bytes = 0.0;
        for (const auto& entry : manager.layers)
            bytes += 4.0 * entry.second->weights.rows * entry.second->weights.columns;
        return bytes;
    }

    // Bytes of the rows an edit of `leaf` at the scattered vertices touches:
    // the leaf and its siblings blended into their group, every group blended
    // into the root, and the root.
    double scatteredBytes(const Layer* leaf) const {
        const double rowBytes = 4.0 * manager.root->weights.columns;
        const double rows = static_cast<double>(leaf->parent->children.size() + manager.root->children.size() + 1);
        return rowBytes * rows * static_cast<double>(scattered.size());
    }
};

// The copy bandwidth now, measured on the composition's own threads just
// before a benchmark runs, so that both see the same load on the machine.
double copyBandwidthNow(Fixture& f) {
    return measureCopyBandwidth(f.runner, std::max(1u, std::thread::hardware_concurrency()));
}

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_FullRecomposition(benchmark::State& state) {
    Fixture& f = fixture();
    const double bandwidth = copyBandwidthNow(f);
    for (auto _ : state) {
        for (Layer* leaf : f.leaves)
            f.manager.markDirty(leaf, kChangeWeights);
        f.manager.flush();
        benchmark::DoNotOptimize(f.manager.root->weights.data);
    }
    const double bytes = f.touchedBytes();
    state.counters["touched_bytes_per_second"] =
        benchmark::Counter(bytes, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["copy_bandwidth"] = bandwidth;
    state.counters["fraction_of_bandwidth"] =
        benchmark::Counter(bytes / bandwidth, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FullRecomposition)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->MinTime(2.0);

void BM_IncrementalScattered(benchmark::State& state) {
    Fixture& f = fixture();
    const VertexSet dirty = VertexSet::list(f.scattered, kChangeWeights);
    Layer* leaf = f.leaves[2];
    const double bandwidth = copyBandwidthNow(f);
    for (auto _ : state) {
        f.manager.markDirty(leaf, dirty);
        f.manager.flush();
        benchmark::DoNotOptimize(f.manager.root->weights.data);
    }
    state.counters["vertices_per_second"] =
        benchmark::Counter(static_cast<double>(f.scattered.size()), benchmark::Counter::kIsIterationInvariantRate);
    // Scattered rows cannot stream; this shows how far from a copy of the same bytes it is.
    state.counters["copy_bandwidth"] = bandwidth;
    state.counters["fraction_of_bandwidth"] =
        benchmark::Counter(f.scatteredBytes(leaf) / bandwidth, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_IncrementalScattered)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
