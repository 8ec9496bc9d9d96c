// Weight transfer speed: a whole 8-layer tree (32 influences) from one 200,000-vertex mesh onto a
// different 200,000-vertex mesh over the same area, in closest-point mode. Split into
//   - the vertex mapping, set against plain closest-point queries for the same world points on the
//     same tree, cut into the same tasks on the same threads (measured in this run);
//   - the value transfer (layers created, weights, masks and dq carried), set against memcpy of as
//     many bytes as it writes, into a warm buffer and into fresh memory (measured in this run);
//   - the whole transfer with the destination's recomposition, and building the source surface
//     (its closest-point tree), for scale.

#include "bench_best_of.h"
#include "engine/skin_layer_manager.h"
#include "mirror/build_mapping.h"
#include "mirror/layer_transfer.h"
#include "mirror/plain_mesh.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

using namespace velane;
using namespace velane::Transfer;

namespace {

constexpr int kInfluences = 32;
constexpr uint32_t kTasks = 16; // the mapping's lookup tasks

using Clock = std::chrono::steady_clock;

double height(double x, double y) { return 0.2 * std::sin(3.0 * x) * std::cos(2.0 * y); }

// nx x ny vertices over [0, 2] x [0, 1.6] on the height field, optionally shaken and lifted a little
// off it, so that no destination vertex sits on a source vertex.
std::vector<Point3> gridPoints(uint32_t nx, uint32_t ny, double shake, double lift) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::vector<Point3> points;
    points.reserve(size_t(nx) * ny);
    for (uint32_t j = 0; j < ny; ++j)
        for (uint32_t i = 0; i < nx; ++i) {
            double x = 2.0 * i / (nx - 1) + shake * unit(rng) / nx;
            double y = 1.6 * j / (ny - 1) + shake * unit(rng) / ny;
            points.push_back({{x, y, height(x, y) + lift}});
        }
    return points;
}

std::vector<std::vector<uint32_t>> gridQuads(uint32_t nx, uint32_t ny) {
    std::vector<std::vector<uint32_t>> polygons;
    polygons.reserve(size_t(nx - 1) * (ny - 1));
    for (uint32_t j = 0; j + 1 < ny; ++j)
        for (uint32_t i = 0; i + 1 < nx; ++i) {
            uint32_t a = j * nx + i;
            polygons.push_back({a, a + 1, a + 1 + nx, a + nx});
        }
    return polygons;
}

// Fills a layer: four influences per row out of 32, rows summing below 1; mask and dq when asked.
void fillLayer(Layer& layer, uint32_t n, uint32_t seed, bool mask, bool dq) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    layer.weights.reserveColumns(kInfluences);
    for (int i = 0; i < kInfluences; ++i)
        layer.weights.ensureColumn(i);
    for (uint32_t v = 0; v < n; ++v) {
        float* r = layer.weights.row(v);
        for (int k = 0; k < 4; ++k)
            r[(v / 97 + seed + 5 * k) % kInfluences] = 0.24f * unit(rng);
    }
    if (mask) {
        layer.mask.resize(n);
        for (uint32_t v = 0; v < n; ++v)
            layer.mask[v] = unit(rng);
    }
    if (dq) {
        layer.dq.resize(n);
        for (uint32_t v = 0; v < n; ++v)
            layer.dq[v] = unit(rng);
    }
}

struct Fixture {
    ThreadRunner runner;
    std::vector<Point3> sourcePoints = gridPoints(500, 400, 0.0, 0.0);        // 200,000
    std::vector<Point3> destinationPoints = gridPoints(400, 500, 0.6, 0.003); // 200,000, another layout
    std::shared_ptr<PlainMesh> source;
    std::shared_ptr<PlainMesh> destination;
    // The source sits 5 units along x in world space, the destination is placed there by its matrix.
    Matrix4 sourceMatrix, destinationMatrix;
    SkinLayerManager sourceManager{nullptr, &runner};
    std::vector<InfluencePair> pairs;

    Fixture() {
        source = std::make_shared<PlainMesh>(sourcePoints, gridQuads(500, 400));
        destination = std::make_shared<PlainMesh>(destinationPoints, gridQuads(400, 500));
        sourceMatrix.m[3] = {{5.0, 0.0, 0.0, 1.0}};
        destinationMatrix.m[3] = {{5.0, 0.0, 0.0, 1.0}};
        const uint32_t n = source->vertexCount();
        sourceManager.setVertexCount(n);
        // Eight layers: two groups of three and two, and one on top.
        auto add = [&](Layer* parent, uint32_t seed, bool mask, bool dq) {
            Layer* l = sourceManager.createLayer();
            l->setParent(parent, -1);
            fillLayer(*l, n, seed, mask, dq);
            return l;
        };
        Layer* g1 = add(sourceManager.root, 1, false, true);
        add(g1, 2, true, false);
        add(g1, 3, false, false);
        add(g1, 4, true, true);
        Layer* g2 = add(sourceManager.root, 5, true, false);
        add(g2, 6, false, false);
        add(g2, 7, true, false);
        add(sourceManager.root, 8, true, true);
        sourceManager.flush();
        // Left and right swapped, as a transfer between mirrored rigs would.
        for (int i = 0; i < kInfluences; ++i)
            pairs.push_back({i, kInfluences - 1 - i});
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

using bench::bestOf;

// The fastest iteration, in seconds: the machine is shared, and the fastest run is the one least
// disturbed (the references are taken the same way).
template <typename Body>
double timeLoop(benchmark::State& state, Body body) {
    double best = 1e30;
    for (auto _ : state)
        best = std::min(best, bestOf(1, body));
    return best;
}

// Plain closest-point queries for every destination vertex in world space, brought into the
// source's space, cut into the mapping's tasks; seconds for one pass, best of three.
double plainQueries(ParallelRunner& runner) {
    Fixture& f = fixture();
    const uint32_t n = f.destination->vertexCount();
    const uint32_t block = (n + kTasks - 1) / kTasks;
    const Matrix4 toSource = f.sourceMatrix.inverse();
    return bestOf(3, [&] {
        runner.run((n + block - 1) / block, [&](uint32_t task) {
            SurfaceHit hit;
            for (uint32_t v = task * block; v < std::min(n, task * block + block); ++v) {
                Point3 p = toSource.transform(f.destinationMatrix.transform(f.destination->vertexPosition(v)));
                f.source->closestPoint(p, hit);
                benchmark::DoNotOptimize(hit);
            }
        });
    });
}

void BM_TransferMapping(benchmark::State& state) {
    Fixture& f = fixture();
    const double reference = plainQueries(f.runner);
    VertexMapping mapping;
    const double seconds = timeLoop(state, [&] {
        buildVertexMapping(mapping, *f.source, *f.destination, false, f.sourceMatrix, f.destinationMatrix, 0,
                           kClosestPoint, f.runner);
        benchmark::DoNotOptimize(mapping.data());
    });
    state.counters["best_ms"] = seconds * 1e3;
    state.counters["plain_queries_ms"] = reference * 1e3;
    state.counters["x_plain_queries"] = seconds / reference;
}
BENCHMARK(BM_TransferMapping)->Unit(benchmark::kMillisecond)->Iterations(3);

// Bytes the value transfer wrote into the created layers.
size_t writtenBytes(const std::vector<Layer*>& created) {
    size_t bytes = 0;
    for (const Layer* l : created)
        bytes += size_t(l->weights.rows) * l->weights.columns * sizeof(float) +
                 size_t(l->mask.count + l->dq.count) * sizeof(float);
    return bytes;
}

void takeOut(SkinLayerManager& manager, const std::vector<Layer*>& created) {
    for (Layer* l : created)
        if (l->parent == manager.root)
            manager.takeSubtree(l);
}

void BM_TransferValues(benchmark::State& state) {
    Fixture& f = fixture();
    VertexMapping mapping;
    buildVertexMapping(mapping, *f.source, *f.destination, false, f.sourceMatrix, f.destinationMatrix, 0, kClosestPoint,
                       f.runner);
    SkinLayerManager destination{nullptr, &f.runner};
    destination.setVertexCount(f.destination->vertexCount());
    // Updates held back for the whole run: only the copying is timed, not the recomposition.
    destination.acquireUpdateLock();
    size_t bytes = 0;
    double seconds = 1e30;
    for (auto _ : state) {
        std::vector<Layer*> created;
        auto t0 = Clock::now();
        copyLayerTree(f.sourceManager, destination, mapping, f.pairs, created);
        seconds = std::min(seconds, std::chrono::duration<double>(Clock::now() - t0).count());
        state.PauseTiming();
        bytes = writtenBytes(created);
        takeOut(destination, created);
        state.ResumeTiming();
    }
    std::vector<char> from(bytes, 1), to(bytes, 0);
    const double copy = bestOf(5, [&] {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
    });
    // The same into memory fresh from the allocator, as the created layers are (its first touch
    // costs page faults, which a warm buffer does not).
    const double freshCopy = bestOf(3, [&] {
        std::unique_ptr<char[]> fresh(new char[bytes]);
        std::memcpy(fresh.get(), from.data(), bytes);
        benchmark::DoNotOptimize(fresh.get());
    });
    state.counters["best_ms"] = seconds * 1e3;
    state.counters["written_MB"] = bytes / 1e6;
    state.counters["memcpy_ms"] = copy * 1e3;
    state.counters["x_memcpy"] = seconds / copy;
    state.counters["memcpy_fresh_ms"] = freshCopy * 1e3;
    state.counters["x_memcpy_fresh"] = seconds / freshCopy;
}
BENCHMARK(BM_TransferValues)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TransferWholeWithRecomposition(benchmark::State& state) {
    Fixture& f = fixture();
    SkinLayerManager destination{nullptr, &f.runner};
    destination.setVertexCount(f.destination->vertexCount());
    double seconds = 1e30;
    for (auto _ : state) {
        std::vector<Layer*> created;
        auto t0 = Clock::now();
        transferLayers(f.sourceManager, TransferSide{f.source.get(), f.sourceMatrix}, destination,
                       TransferSide{f.destination.get(), f.destinationMatrix}, kClosestPoint, f.pairs, created);
        seconds = std::min(seconds, std::chrono::duration<double>(Clock::now() - t0).count());
        state.PauseTiming();
        destination.acquireUpdateLock();
        takeOut(destination, created);
        destination.updateTracker.dirty.clear();
        destination.releaseUpdateLock();
        state.ResumeTiming();
    }
    state.counters["best_ms"] = seconds * 1e3;
}
BENCHMARK(BM_TransferWholeWithRecomposition)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_TransferSourceSurface(benchmark::State& state) {
    Fixture& f = fixture();
    state.counters["best_ms"] = 1e3 * timeLoop(state, [&] {
                                    PlainMesh mesh(f.sourcePoints, gridQuads(500, 400));
                                    benchmark::DoNotOptimize(mesh.triangleCount());
                                });
}
BENCHMARK(BM_TransferSourceSurface)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
