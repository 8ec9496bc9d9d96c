// Mirror speed on a symmetric 1,000,000-vertex mesh: building the mirror
// mapping by closest point, set against plain closest-point queries for the
// same reflected points on the same tree and threads (measured in this run);
// mirroring a whole 32-influence layer once; and refreshing the live mirror
// copies after a stamp of 10,000 vertices, set against refreshing them for
// the whole layer.

#include "engine/skin_layer_manager.h"
#include "mirror/build_mapping.h"
#include "mirror/mirror_layer.h"
#include "mirror/mirror_mapping.h"
#include "mirror/plain_mesh.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

using namespace velane;
using namespace velane::Transfer;

namespace {

// The x coordinate runs over kSide columns from -1 to 1, so column i and column kSide - 1 - i
// mirror each other (i = 0 gives x = -1, i = 999 gives x = 1); with kSide even, no column lies on
// x = 0.
constexpr uint32_t kSide = 1000; // kSide x kSide vertices
constexpr int kInfluences = 32;
constexpr uint32_t kStamp = 10000;

using Clock = std::chrono::steady_clock;

// Vertices are laid out row by row, with vertex j * kSide + i at column i of row j, and each quad
// joins four neighbouring vertices.
std::shared_ptr<PlainMesh> symmetricGrid() {
    std::vector<Point3> points;
    points.reserve(size_t(kSide) * kSide);
    for (uint32_t j = 0; j < kSide; ++j)
        for (uint32_t i = 0; i < kSide; ++i) {
            // Dividing by kSide - 1 spans the full range, so x covers -1 to 1 and y covers 0 to 2.
            double x = -1.0 + 2.0 * i / (kSide - 1), y = 2.0 * j / (kSide - 1);
            // The height is even in x, so reflecting any vertex across x = 0 lands on its mirror
            // vertex, up to rounding.
            points.push_back({{x, y, 0.3 * x * x + 0.1 * std::sin(3.0 * y)}});
        }
    std::vector<std::vector<uint32_t>> polygons;
    polygons.reserve(size_t(kSide - 1) * (kSide - 1));
    for (uint32_t j = 0; j + 1 < kSide; ++j)
        for (uint32_t i = 0; i + 1 < kSide; ++i) {
            uint32_t a = j * kSide + i;
            // The corners go around the cell in order; for j = 0, i = 0 they are 0, 1, 1001, 1000.
            polygons.push_back({a, a + 1, a + 1 + kSide, a + kSide});
        }
    return std::make_shared<PlainMesh>(std::move(points), std::move(polygons));
}

// Supplies the grid as the mirror mesh; refresh and displayError do nothing, so the benchmarks
// touch nothing else.
class Source : public MirrorMeshSource {
public:
    std::shared_ptr<const MeshSurface> mesh;
    void refresh(SkinLayerManager&) override {}
    std::shared_ptr<const MeshSurface> mirrorMesh(SkinLayerManager&) override { return mesh; }
    void displayError(const std::string&) override {}
};

// Members are initialised in declaration order, and that order matters here: runner must exist
// before manager, which is given its address.
struct Fixture {
    ThreadRunner runner;
    std::shared_ptr<PlainMesh> mesh = symmetricGrid();
    std::vector<Point3> reflected;
    Source source;
    SkinLayerManager manager{nullptr, &runner};
    Layer* layer = nullptr;
    std::vector<uint32_t> stamp;

    Fixture() {
        const uint32_t n = mesh->vertexCount();
        reflected.resize(n);
        // Each reflected point is its vertex with x negated; plainQueries looks these points up on
        // the grid directly.
        for (uint32_t v = 0; v < n; ++v) {
            reflected[v] = mesh->vertexPosition(v);
            reflected[v][0] = -reflected[v][0];
        }
        source.mesh = mesh;
        // The registered pointer is to a member of the function-static Fixture, so it stays valid
        // for the rest of the run.
        setMirrorMeshSource(&source);
        manager.setVertexCount(n);
        layer = manager.createLayer();
        layer->weights.reserveColumns(kInfluences);
        // A fixed seed gives the same weights on every run.
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (int i = 0; i < kInfluences; ++i)
            layer->weights.ensureColumn(i);
        for (uint32_t v = 0; v < n; ++v) {
            float* r = layer->weights.row(v);
            for (int k = 0; k < 4; ++k)
                r[(v + 7 * k) % kInfluences] = 0.25f * unit(rng);
        }
        std::vector<InfluencePair> pairs;
        for (int i = 0; i < kInfluences; ++i)
            pairs.push_back({i, kInfluences - 1 - i});
        manager.mirrorSettings.influencesMapping = pairs;
        // This runs while the fixture is built, which happens on the first fixture() call, before
        // any timed loop.
        ensureMirrorMapping(manager.mirrorSettings);
        // A round brush of kStamp vertices on the positive side.
        const double cx = 0.5, cy = 1.0;
        // The distance is squared and measured in x and y only.
        std::vector<std::pair<double, uint32_t>> byDistance;
        for (uint32_t v = 0; v < n; ++v) {
            Point3 p = mesh->vertexPosition(v);
            byDistance.emplace_back((p[0] - cx) * (p[0] - cx) + (p[1] - cy) * (p[1] - cy), v);
        }
        // nth_element moves the kStamp nearest vertices to the front in no particular order. With
        // a spacing of about 0.002, 10,000 vertices fill a disc of radius about 0.113, so x stays
        // between about 0.39 and 0.61, all on the positive side.
        std::nth_element(byDistance.begin(), byDistance.begin() + kStamp, byDistance.end());
        for (uint32_t k = 0; k < kStamp; ++k)
            stamp.push_back(byDistance[k].second);
    }
};

// The fixture is built on the first call and shared by every benchmark, so changes such as the
// layer's effect settings carry over between them.
Fixture& fixture() {
    static Fixture f;
    return f;
}

// Plain closest-point queries for every reflected vertex, cut into the same
// tasks as the mapping build; seconds for one pass, best of three.
double plainQueries(ParallelRunner& runner) {
    Fixture& f = fixture();
    const uint32_t n = static_cast<uint32_t>(f.reflected.size());
    // For n = 1,000,000 this gives blocks of 62,500 vertices and 16 tasks.
    const uint32_t block = (n + 15) / 16;
    double best = 1e30;
    for (int rep = 0; rep < 3; ++rep) {
        auto t0 = Clock::now();
        runner.run((n + block - 1) / block, [&](uint32_t task) {
            SurfaceHit hit;
            // The min keeps the last task within n when n is not a multiple of block.
            for (uint32_t v = task * block; v < std::min(n, task * block + block); ++v) {
                f.mesh->closestPoint(f.reflected[v], hit);
                benchmark::DoNotOptimize(hit);
            }
        });
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return best;
}

// The fastest iteration, in seconds: the machine is shared, and the fastest
// run is the one least disturbed (the references are taken the same way).
template <typename Body>
double timeLoop(benchmark::State& state, Body body) {
    double best = 1e30;
    for (auto _ : state) {
        auto t0 = Clock::now();
        body();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return best;
}

void BM_MirrorMappingBuild(benchmark::State& state) {
    Fixture& f = fixture();
    SerialRunner serial;
    // Arg 0 runs on a local SerialRunner and Arg 1 on the fixture's ThreadRunner; the cast gives
    // both branches of the conditional a common reference type.
    ParallelRunner& runner = state.range(0) ? static_cast<ParallelRunner&>(f.runner) : serial;
    // The reference is measured on the same runner before the build is timed.
    const double reference = plainQueries(runner);
    VertexMapping mapping;
    const double seconds = timeLoop(state, [&] {
        buildVertexMapping(mapping, *f.mesh, *f.mesh, true, Matrix4(), Matrix4(), 0, kClosestPoint, runner);
        benchmark::DoNotOptimize(mapping.data());
    });
    state.counters["best_ms"] = seconds * 1e3;
    state.counters["plain_queries_ms"] = reference * 1e3;
    // As an example, a 120 ms build against 100 ms of plain queries reports 1.2.
    state.counters["x_plain_queries"] = seconds / reference;
}
BENCHMARK(BM_MirrorMappingBuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// Written by BM_MirrorEffectWholeLayer, which is registered before BM_MirrorEffectAfterStamp; if
// it does not run, this stays 0 and the ratio is left out.
double g_wholeLayerEffect = 0.0;

void BM_MirrorWholeLayerOnce(benchmark::State& state) {
    Fixture& f = fixture();
    MirrorOptions options;
    options.direction = kMirrorPositiveToNegative;
    options.mirrorWeights = true;
    state.counters["best_ms"] = 1e3 * timeLoop(state, [&] {
                                    // The vertex set is built inside the timed body, so its cost
                                    // counts in every iteration.
                                    VertexSet all = VertexSet::range(0, f.manager.vertexCount), affected;
                                    mirrorLayerValues(*f.layer, MirrorOutput::own(*f.layer), f.manager.mirrorSettings,
                                                      all, nullptr, options, affected);
                                });
}
BENCHMARK(BM_MirrorWholeLayerOnce)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MirrorEffectWholeLayer(benchmark::State& state) {
    Fixture& f = fixture();
    // This setting stays on the shared layer for the benchmarks that follow.
    f.layer->effects.config.mirrorWeights = true;
    g_wholeLayerEffect = timeLoop(state, [&] {
        VertexSet dirty = VertexSet::range(0, f.manager.vertexCount);
        applyMirrorEffects(*f.layer, dirty);
    });
    state.counters["best_ms"] = g_wholeLayerEffect * 1e3;
}
BENCHMARK(BM_MirrorEffectWholeLayer)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MirrorEffectAfterStamp(benchmark::State& state) {
    Fixture& f = fixture();
    f.layer->effects.config.mirrorWeights = true;
    // The stamp's dirty set is the stroke's; only the refresh is timed.
    double seconds = 1e30;
    for (auto _ : state) {
        // Building the dirty set is kept out of the library's timing, and the manual clock starts
        // only after it.
        state.PauseTiming();
        VertexSet dirty = VertexSet::list(f.stamp, kChangeWeights);
        state.ResumeTiming();
        auto t0 = Clock::now();
        applyMirrorEffects(*f.layer, dirty);
        seconds = std::min(seconds, std::chrono::duration<double>(Clock::now() - t0).count());
        benchmark::DoNotOptimize(dirty.members.size());
    }
    state.counters["best_ms"] = seconds * 1e3;
    // The guard avoids dividing by zero when the whole-layer refresh did not run.
    if (g_wholeLayerEffect > 0.0)
        state.counters["x_whole_layer"] = seconds / g_wholeLayerEffect;
}
BENCHMARK(BM_MirrorEffectAfterStamp)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

BENCHMARK_MAIN();
