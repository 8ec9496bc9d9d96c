// Reading every row of a 1,000,000-row skinCluster weight list through MPlug by physical index, as the plug-in does
// when it copies existing skin weights, against a plain copy of the same weights (memcpy) measured in the same run.
#include "core/scene.h"
#include "deform/skin_cluster.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MPlug.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace {

constexpr unsigned kRows = 1000000;

struct Fixture {
    mh::NodePtr skin;
    std::vector<double> weights; // the same values as plain doubles
};

Fixture& fixture() {
    static Fixture f = [] {
        Fixture r;
        r.skin = mh::Scene::get().createNode("skinCluster", "benchSkin");
        mh::SkinClusterState& st = *mh::skinClusterState(*r.skin);
        st.rows.assign(kRows, {});
        r.weights.resize(kRows);
        for (unsigned v = 0; v < kRows; ++v) {
            const double w = 0.25 + 0.5 * (v % 1000) / 1000.0;
            st.rows[v].emplace_back(0u, w);
            r.weights[v] = w;
        }
        st.rowPresent.assignDense(kRows);
        return r;
    }();
    return f;
}

double secondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Best of several plain copies of the weights.
double memcpySeconds() {
    static double best = [] {
        Fixture& f = fixture();
        std::vector<double> out(f.weights.size());
        double b = 1e9;
        for (int k = 0; k < 20; ++k) {
            auto t0 = std::chrono::steady_clock::now();
            std::memcpy(out.data(), f.weights.data(), f.weights.size() * sizeof(double));
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
            b = std::min(b, secondsSince(t0));
        }
        return b;
    }();
    return best;
}

void BM_MemcpyReference(benchmark::State& state) {
    Fixture& f = fixture();
    std::vector<double> out(f.weights.size());
    for (auto _ : state) {
        std::memcpy(out.data(), f.weights.data(), f.weights.size() * sizeof(double));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.weights.size() * sizeof(double)));
}
BENCHMARK(BM_MemcpyReference)->Unit(benchmark::kMicrosecond);

// Times `readAll` (which reads every row and returns a sum) and reports it beside the plain copy.
template <typename ReadAll>
void timeRows(benchmark::State& state, ReadAll readAll) {
    MPlug list = MFnDependencyNode(mh::toMObject(fixture().skin)).findPlug("weightList");
    double total = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(readAll(list));
        total += secondsSince(t0);
        ++runs;
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["ratio_to_memcpy"] = (total / static_cast<double>(runs)) / memcpySeconds();
    state.counters["memcpy_us"] = memcpySeconds() * 1e6;
}

// weightList[physical].weights[physical 0] for every row.
void BM_ReadWeightListByPhysicalIndex(benchmark::State& state) {
    timeRows(state, [](const MPlug& list) {
        const unsigned n = list.numElements();
        double sum = 0;
        for (unsigned p = 0; p < n; ++p)
            sum += list.elementByPhysicalIndex(p).child(0).elementByPhysicalIndex(0).asDouble();
        return sum;
    });
}
BENCHMARK(BM_ReadWeightListByPhysicalIndex)->Unit(benchmark::kMillisecond);

// The same rows by logical index (the rows are dense, so logical and physical indices agree).
void BM_ReadWeightListByLogicalIndex(benchmark::State& state) {
    timeRows(state, [](const MPlug& list) {
        double sum = 0;
        for (unsigned v = 0; v < kRows; ++v)
            sum += list.elementByLogicalIndex(v).child(0).elementByLogicalIndex(0).asDouble();
        return sum;
    });
}
BENCHMARK(BM_ReadWeightListByLogicalIndex)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
