// One brush stamp on a 1,000,000-vertex grid with 32 influences in 4 layers:
// surface projection of a brush reaching about 10,000 vertices, replace mode
// on the painted layer, and recomposition of those vertices. Reported beside
// a plain memcpy of the same weight rows and a full recomposition of the
// mesh, both measured in the same run.

#include "engine/skin_layer_manager.h"
#include "paint/core/brush_geometry.h"
#include "paint/core/brush_stroke.h"
#include "paint/core/mesh_neighbours.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

using namespace velane;

namespace {

// The grid has 1,000,000 vertices, spaced one unit apart, so the radius and the centres are in
// vertex steps.
constexpr uint32_t kSide = 1000, kVertices = kSide * kSide;
constexpr int kInfluences = 32, kLayers = 4;
constexpr double kRadius = 56.4; // pi r^2 = 10,000 grid cells

// Positions are packed as x, y, z floats per vertex, and edges as pairs of vertex indices.
struct Scene {
    std::vector<float> points;
    std::vector<uint32_t> edges;
    MeshNeighbourTable table;
    double tableSeconds = 0.0;
    std::unique_ptr<SkinLayerManager> manager;
    Layer* painted = nullptr;

    Scene() {
        points.reserve(3 * size_t(kVertices));
        for (uint32_t y = 0; y < kSide; ++y)
            for (uint32_t x = 0; x < kSide; ++x) {
                points.insert(points.end(), {float(x), float(y), 0.0f});
                const uint32_t v = y * kSide + x;
                // Each vertex links to its right and lower neighbours, which gives 2 * 1000 * 999
                // = 1,998,000 edges; edges.size() / 2 is passed as the count.
                if (x + 1 < kSide)
                    edges.insert(edges.end(), {v, v + 1});
                if (y + 1 < kSide)
                    edges.insert(edges.end(), {v, v + kSide});
            }
        // Only building the neighbour table is timed here; the result is reported as
        // neighbour_table_ms.
        const auto t0 = std::chrono::steady_clock::now();
        buildNeighbourTable(table, kVertices, points.data(), edges.data(), uint32_t(edges.size() / 2));
        tableSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

        manager = std::make_unique<SkinLayerManager>();
        manager->setVertexCount(kVertices);
        for (int l = 0; l < kLayers; ++l) {
            Layer* layer = manager->createLayer();
            layer->setParent(manager->root, -1);
            for (int i = 0; i < kInfluences; ++i)
                layer->weights.ensureColumn((i + l) % kInfluences);
            for (uint32_t v = 0; v < kVertices; ++v) {
                float* row = layer->weights.row(v);
                row[v % kInfluences] = 0.6f;
                // The two values sum to 1 in every row, for example positions 3 and 10 for v = 3.
                row[(v + 7) % kInfluences] = 0.4f;
            }
            layer->opacity = 0.8f;
            // After the loop, painted is the last layer created.
            painted = layer;
        }
        // One full composition before any stamp, so the timed stamps start from composed weights.
        manager->markDirty(manager->root, kChangeWeights);
        manager->flush();
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

void BM_PaintStamp(benchmark::State& state) {
    Scene& s = scene();
    BrushStroke stroke;
    stroke.neighbours = &s.table;
    LayerDataSnapshot recorder;
    BrushSettings settings = BrushSettings::defaultsFor(kPaintReplace);
    settings.surfaceRadius = kRadius;
    settings.brushShape = 1;
    settings.intensity = 0.7f;
    beginStroke(stroke, recorder, settings, *s.painted, 3);

    uint32_t step = 0, reached = 0;
    double stampSeconds = 0.0;
    for (auto _ : state) {
        // A fresh centre on a 7 x 7 lattice of non-overlapping brushes; the
        // maxima of the previous visit are reset outside the timing.
        state.PauseTiming();
        // Centres run 80, 210, ..., 860 on each axis. The 130-unit gap is more than twice the 56.4
        // radius, and every brush stays inside the 0 to 999 grid.
        const uint32_t cx = 80 + (step % 7) * 130, cy = 80 + ((step / 7) % 7) * 130;
        // The lattice repeats every 49 steps; step 49 returns to (80, 80).
        if (step % 49 == 0) {
            std::fill(stroke.vertexIntensity.begin(), stroke.vertexIntensity.end(), 0.0f);
            std::fill(stroke.vertexBrushWeight.begin(), stroke.vertexBrushWeight.end(), 0.0f);
            recorder = LayerDataSnapshot(s.painted);
        }
        ++step;
        StampRequest request;
        request.centre = {float(cx), float(cy), 0.0f};
        // For example, step 8 gives centre (210, 210) and start vertex 210210.
        request.startVertices = {cy * kSide + cx};
        state.ResumeTiming();

        const auto t0 = std::chrono::steady_clock::now();
        collectStamp(stroke, s.points.data(), kVertices, request, SelectionWeightsView());
        applyStamp(stroke);
        // The time is summed over all iterations and averaged below, while reached keeps the count
        // from the last stamp.
        stampSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        reached = stroke.affected.count();
    }
    const double perStamp = stampSeconds / double(state.iterations());

    // The same weight rows copied with memcpy.
    const size_t bytes = size_t(reached) * kInfluences * sizeof(float);
    std::vector<char> src(bytes, 1), dst(bytes, 0);
    double copy = 1e9;
    for (int i = 0; i < 20; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        std::memcpy(dst.data(), src.data(), bytes);
        benchmark::DoNotOptimize(dst.data());
        copy = std::min(copy, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    // A full recomposition of the mesh.
    double full = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        // The whole painted layer is marked dirty, in place of the stamp's vertices.
        s.manager->markDirty(s.painted, kChangeWeights);
        s.manager->flush();
        full = std::min(full, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["vertices_per_stamp"] = reached;
    state.counters["stamp_ms"] = perStamp * 1e3;
    state.counters["memcpy_same_rows_ms"] = copy * 1e3;
    state.counters["ratio_to_memcpy"] = perStamp / copy;
    state.counters["full_recompose_ms"] = full * 1e3;
    state.counters["ratio_to_full_recompose"] = perStamp / full;
    state.counters["neighbour_table_ms"] = s.tableSeconds * 1e3;
}
// 98 iterations are two rounds of the 49-centre lattice.
BENCHMARK(BM_PaintStamp)->Unit(benchmark::kMillisecond)->Iterations(98)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
