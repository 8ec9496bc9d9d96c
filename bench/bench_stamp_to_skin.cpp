// One brush stamp in the stand-in, from the pointer position to the weights
// written into a real skinCluster, step by step:
//
//   hit_test   the pointer ray against the displayed mesh (2,000,000 triangles);
//              hit_test_after_reload is one right after the displayed points
//              were reloaded (as after a redraw of the deforming mesh)
//   selection  the surface projection: the vertices under the brush and their
//              brush weights (about 10,000 of them)
//   mode       replace mode on the painted layer, with the undo recording
//   compose    recomposition of those vertices through the 4 layers
//   write      the composed weights of those vertices into the skinCluster
//
// Mesh: a 1000 x 1000 vertex plane (1 unit between vertices) bound to 32
// joints; 4 layers, each with all 32 influences and two non-zero weights per
// vertex. The references, measured in the same run: a full recomposition of
// the mesh (without the write), the full update with the write of every
// vertex, and one -stamp of vln2BrushHandlerCmd as a script stroke runs it.
// The neighbour table of the mesh is built as -beginStroke builds it, and the
// start of a stroke (its snapshot of the layer) is timed once per stroke.
#include "bench_mel.h"

#include "engine/skin_layer_manager.h"
#include "engine/update_lock.h"
#include "host/layer_data_node.h"
#include "host/selection_weights.h"
#include "host/skin_cluster_access.h"
#include "paint/core/brush_geometry.h"
#include "paint/core/brush_stroke.h"
#include "paint/painted_mesh.h"

#include "plugin/plugins.h"

#include <maya/MSelectionList.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

MStatus initializePlugin(MObject obj);
MStatus uninitializePlugin(MObject obj);

using namespace velane;
using bench::mel;
using bench::seconds;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kSide = 1000; // vertices per side
constexpr uint32_t kVertices = kSide * kSide;
constexpr int kJoints = 32, kLayers = 4;
constexpr double kRadius = 56.4; // pi r^2 = 10,000 vertices
constexpr int kLattice = 7;      // 7 x 7 stamp centres 130 units apart: no two stamps overlap

// Looks straight down the y axis: pixel (x, y) is the world point (x - 500, ., 500 - y), the
// plane's vertex grid is the pixel grid.
struct TopView final : BrushView {
    bool viewToWorld(int x, int y, double nearPoint[3], double farPoint[3]) const override {
        nearPoint[0] = farPoint[0] = x - 499.5;
        nearPoint[2] = farPoint[2] = 499.5 - y;
        nearPoint[1] = 1000.0;
        farPoint[1] = -1000.0;
        return true;
    }
};

// Passes everything to the plug-in's binding and times the skinCluster writes;
// with `writes` off, the skinCluster is left alone. (A manager without a
// binding of its own falls back to the plug-in's, which writes.)
struct TimedBinding final : SkinHostBinding {
    SkinHostBinding* inner = nullptr;
    bool writes = true;
    double writeSeconds = 0.0;
    uint32_t writtenInfluences = 0;

    int meshVertexCount(const HostHandle& mesh, uint32_t& count) override {
        return inner->meshVertexCount(mesh, count);
    }
    int skinClusterInputMesh(const HostHandle& skin, HostHandle& mesh) override {
        return inner->skinClusterInputMesh(skin, mesh);
    }
    int meshTopology(const HostHandle& mesh, std::vector<std::array<double, 3>>& points,
                     std::vector<std::vector<uint32_t>>& connected) override {
        return inner->meshTopology(mesh, points, connected);
    }
    std::vector<InfluenceInfo> readInfluences(const HostHandle& skin) override { return inner->readInfluences(skin); }
    std::vector<uint32_t> matrixLogicalIndices(const HostHandle& skin) override {
        return inner->matrixLogicalIndices(skin);
    }
    int skinningMethod(const HostHandle& skin) override { return inner->skinningMethod(skin); }
    void readSkinWeights(const HostHandle& skin, Layer& layer) override { inner->readSkinWeights(skin, layer); }
    void writeWeights(SkinLayerManager& manager, const VertexSet& dirty, const std::vector<uint32_t>& influences,
                      const LayerWeights& root) override {
        if (!writes)
            return;
        const auto t0 = Clock::now();
        inner->writeWeights(manager, dirty, influences, root);
        writeSeconds += seconds(Clock::now() - t0);
        writtenInfluences = static_cast<uint32_t>(influences.size());
    }
    void writeBlendWeights(SkinLayerManager& manager, const VertexSet& dirty, const FloatArray& dq) override {
        if (writes)
            inner->writeBlendWeights(manager, dirty, dq);
    }
};

struct Scene {
    bool ok = false;
    SkinLayerManager* manager = nullptr;
    Layer* painted = nullptr;
    TimedBinding binding;
    double tableSeconds = 0.0;
    MeshNeighbourTable table;
    std::string skinWriteMode;

    Scene() {
        std::string name, error;
        if (!mh::PluginManager::get().loadLinked("VelaneLinked", initializePlugin, uninitializePlugin, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return;
        }
        std::ostringstream s;
        s << "file -new -f; polyPlane -w " << (kSide - 1) << " -h " << (kSide - 1) << " -sx " << (kSide - 1) << " -sy "
          << (kSide - 1) << " -n grid;";
        for (int j = 0; j < kJoints; ++j)
            s << "select -cl; joint -p " << (-480 + 30 * j) << " 0 " << ((j % 2) ? 100 : -100) << " -n bj" << j << ";";
        s << "select -cl; skinCluster -mi 4 -n gridSkin";
        for (int j = 0; j < kJoints; ++j)
            s << " bj" << j;
        s << " grid; vln2Layers -layerDataAttach grid;";
        for (int l = 1; l <= kLayers; ++l)
            s << "vln2Layers -addLayer -name layer" << l << " grid;";
        s << "vln2Layers -id " << kLayers << " -paintTarget 3 grid; vln2Layers -currentLayer " << kLayers << " grid;";
        if (!mel(s.str()))
            return;
        MSelectionList list;
        list.add("grid");
        MObject object;
        list.getDependNode(0, object);
        manager = managerFor(object);
        if (!manager || manager->vertexCount != kVertices || !manager->currentLayer)
            return;

        // Every layer gets all 32 influences, two of them non-zero per vertex.
        for (Layer* layer : manager->root->children) {
            const int l = static_cast<int>(layer->id);
            for (int i = 0; i < kJoints; ++i)
                layer->weights.ensureColumn((i + l) % kJoints);
            for (uint32_t v = 0; v < kVertices; ++v) {
                float* row = layer->weights.row(v);
                std::fill(row, row + layer->weights.columns, 0.0f);
                row[v % kJoints] = 0.6f;
                row[(v + 7) % kJoints] = 0.4f;
            }
            layer->opacity = 0.8f;
        }
        painted = manager->currentLayer;
        binding.inner = manager->host();
        manager->setHost(&binding);
        manager->markDirty(manager->root, kChangeWeights);
        manager->flush();

        std::ostringstream quiet;
        mh::MelOptions o;
        o.out = &quiet;
        const mh::MelOutcome r = mh::executeMel("vln2Layers -q -skinClusterWriteMode grid", o);
        skinWriteMode = r.lastResult.strings.empty() ? "?" : r.lastResult.strings.front();

        const auto t0 = Clock::now();
        buildNeighbourTable(table, paintedMesh(*manager));
        tableSeconds = seconds(Clock::now() - t0);
        ok = table.vertexCount == kVertices;
    }

    // A full recomposition of the mesh; with `write`, the full update with the write of every vertex.
    double fullRecompose(bool write) {
        binding.writes = write;
        const auto t0 = Clock::now();
        manager->markDirty(painted, kChangeWeights);
        manager->flush();
        const double t = seconds(Clock::now() - t0);
        binding.writes = true;
        return t;
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

struct Times {
    double hit = 0, selection = 0, mode = 0, compose = 0, write = 0, whole = 0;
};

// `steps`: the times of the steps before the write are known apart.
void report(benchmark::State& state, const Times& sum, double stamps, bool steps, Scene& s) {
    double full = 1e30, fullWrite = 1e30;
    for (int i = 0; i < 3; ++i) {
        full = std::min(full, s.fullRecompose(false));
        fullWrite = std::min(fullWrite, s.fullRecompose(true));
    }
    const double per = sum.whole / stamps;
    if (steps) {
        state.counters["hit_test_ms"] = sum.hit / stamps * 1e3;
        state.counters["selection_ms"] = sum.selection / stamps * 1e3;
        state.counters["mode_ms"] = sum.mode / stamps * 1e3;
        state.counters["compose_ms"] = sum.compose / stamps * 1e3;
    }
    state.counters["write_ms"] = sum.write / stamps * 1e3;
    state.counters["stamp_ms"] = per * 1e3;
    state.counters["full_recompose_ms"] = full * 1e3;
    state.counters["ratio_to_full_recompose"] = per / full;
    state.counters["full_update_ms"] = fullWrite * 1e3;
    state.counters["ratio_to_full_update"] = per / fullWrite;
    state.counters["neighbour_table_ms"] = s.tableSeconds * 1e3;
    state.counters["skinClusterFn_write"] = s.skinWriteMode == "skinClusterFn" ? 1 : 0;
}

// The paint tool's path: pointer -> hit -> surface stamp -> mode -> update cycle.
void BM_StampToSkin(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ok) {
        state.SkipWithError("scene set-up failed");
        return;
    }
    DisplayMesh& mesh = displayMesh();
    if (mesh.pointCount() != kVertices && !fillDisplayMesh(mesh, *s.manager)) {
        state.SkipWithError("display mesh failed");
        return;
    }
    TopView view;
    VertexSelectionWeights selection;
    computeSelectionWeights(selection, handleObject(s.manager->selectionMesh));
    BrushSettings settings = BrushSettings::defaultsFor(kPaintReplace);
    settings.surfaceRadius = kRadius;
    settings.brushShape = kBrushSoft;
    settings.intensity = 0.7f;

    BrushStroke stroke;
    stroke.neighbours = &s.table;
    std::unique_ptr<LayerDataSnapshot> recorder;

    Times sum;
    double strokeStart = 1e30; // once per stroke, before its first stamp
    uint32_t step = 0, reached = 0;
    for (auto _ : state) {
        // A new stroke at every round of the lattice (untimed): the maxima start at 0 again.
        if (step % (kLattice * kLattice) == 0) {
            state.PauseTiming();
            recorder = std::make_unique<LayerDataSnapshot>();
            const auto t0 = Clock::now();
            beginStroke(stroke, *recorder, settings, *s.painted, s.painted->paintTarget);
            strokeStart = std::min(strokeStart, seconds(Clock::now() - t0));
            state.ResumeTiming();
        }
        const int px = 80 + (step % kLattice) * 130, py = 80 + ((step / kLattice) % kLattice) * 130;
        ++step;
        s.binding.writeSeconds = 0.0;

        const auto t0 = Clock::now();
        const BrushHit hit = hitTest(view, mesh, px, py, settings, SelectionWeightsView(selection.weights));
        const auto t1 = Clock::now();
        if (!hit.hit) {
            state.SkipWithError("the pointer missed the mesh");
            return;
        }
        StampRequest request;
        request.centre = hit.point;
        request.startVertices.assign(hit.triangle, hit.triangle + 3);
        collectStamp(stroke, mesh.points.data(), mesh.pointCount(), request, SelectionWeightsView(selection.weights));
        const auto t2 = Clock::now();
        // The outer lock holds the update cycle back until the mode is done, so that the two are
        // timed apart; releasing it runs the cycle just as the stamp's own lock would.
        std::optional<UpdateLock> hold(std::in_place, *s.manager);
        applyStamp(stroke);
        const auto t3 = Clock::now();
        hold.reset();
        const auto t4 = Clock::now();

        sum.hit += seconds(t1 - t0);
        sum.selection += seconds(t2 - t1);
        sum.mode += seconds(t3 - t2);
        sum.write += s.binding.writeSeconds;
        sum.compose += seconds(t4 - t3) - s.binding.writeSeconds;
        sum.whole += seconds(t4 - t0);
        reached = stroke.affected.count();
    }
    // The hit test right after the display mesh was reloaded (as after each redraw of a deforming
    // mesh), which rebuilds its triangle boxes first.
    double reloaded = 1e30;
    for (int i = 0; i < 3; ++i) {
        mesh.changed();
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(hitTest(view, mesh, 500, 500, settings, SelectionWeightsView()).hit);
        reloaded = std::min(reloaded, seconds(Clock::now() - t0));
    }
    state.counters["hit_test_after_reload_ms"] = reloaded * 1e3;
    state.counters["stroke_start_ms"] = strokeStart * 1e3;
    report(state, sum, double(state.iterations()), true, s);
    state.counters["vertices"] = reached;
    state.counters["written_influences"] = s.binding.writtenInfluences;
}
BENCHMARK(BM_StampToSkin)->Unit(benchmark::kMillisecond)->Iterations(98)->UseRealTime();

// The script stroke's path: one `vln2BrushHandlerCmd -stamp` (vertex list in, skinCluster
// written), which reads the points and the selection itself, against the same references.
void BM_ScriptStamp(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ok) {
        state.SkipWithError("scene set-up failed");
        return;
    }
    if (!mel("vln2PaintSettingsCmd -currentPaintMode 1 -brushProjectionMode 0 -brushShape 1 -brushIntensity 0.7 "
             "-brushRadius " +
             std::to_string(kRadius))) {
        state.SkipWithError("paint settings failed");
        return;
    }
    Times sum;
    uint32_t step = 0;
    for (auto _ : state) {
        if (step == 0) {
            state.PauseTiming();
            mh::UndoQueue::get().flush(); // drops the strokes before
            if (!mel("vln2BrushHandlerCmd -beginStroke grid")) {
                state.SkipWithError("-beginStroke failed");
                return;
            }
            state.ResumeTiming();
        }
        const int x = 80 + (step % kLattice) * 130, y = 80 + ((step / kLattice) % kLattice) * 130;
        ++step;
        const std::string command = "vln2BrushHandlerCmd -stamp -verts \"" + std::to_string(y * kSide + x) + "\" grid";
        s.binding.writeSeconds = 0.0;
        const auto t0 = Clock::now();
        const bool done = mel(command);
        sum.whole += seconds(Clock::now() - t0);
        sum.write += s.binding.writeSeconds;
        if (!done) {
            state.SkipWithError("-stamp failed");
            return;
        }
    }
    mel("vln2BrushHandlerCmd -endStroke");
    report(state, sum, double(state.iterations()), false, s);
}
BENCHMARK(BM_ScriptStamp)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
