// The weights display on a 1,000,000-vertex grid (32 influences, two non-zero
// per vertex): recolouring the about 10,000 vertices of one brush stamp in the
// all-influences and grayscale modes, against recolouring the whole mesh in the
// same run; for information one populateGeometry of the mesh (against a plain
// memcpy of the same bytes) and a 1280 x 720 playblast of it in the stand-in.

#include "engine/layer.h"
#include "engine/skin_layer_manager.h"
#include "paint/core/display_mesh.h"
#include "paint/core/weights_colours.h"
#include "paint/mesh_display_override.h"
#include "paint/paint_context_access.h"

#include "cmd/runtime.h"
#include "plugin/plugins.h"
#include "ui/picture.h"
#include "ui/view.h"

#include <maya/MDagPath.h>
#include <maya/MHWGeometry.h>
#include <maya/MObject.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

MStatus initializePlugin(MObject obj);
MStatus uninitializePlugin(MObject obj);

using namespace velane;
using Clock = std::chrono::steady_clock;

namespace {

// kSide = 1000 gives the 1,000,000 vertices; a grid point (x, y) has index y * kSide + x, both
// here and in fillGridMesh.
constexpr uint32_t kSide = 1000, kVertices = kSide * kSide;
constexpr int kInfluences = 32;
constexpr double kRadius = 56.4; // pi r^2 = 10,000 grid cells

double seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// A minimal paint context. The display node always reports as visible, setting visibility does
// nothing, help is hidden, and the bound manager is the scene's. It is installed with
// setCurrentPaintContext around the geometry and playblast benchmarks and removed afterwards.
struct Context : PaintContextControls {
    SkinLayerManager* manager = nullptr;
    bool displayNodeVisible() const override { return true; }
    void setDisplayNodeVisible(bool) override {}
    SkinLayerManager* boundManager() const override { return manager; }
    bool helpVisible() const override { return false; }
};

// Built once on first use by scene(). Every recolour benchmark then sees the same layer and colour
// buffer, and later benchmarks start from the colours the earlier ones wrote.
struct Scene {
    std::unique_ptr<SkinLayerManager> manager;
    Layer* layer = nullptr;
    VertexSet stamp; // the vertices of one stamp, as the update cycle marks them
    Context context;

    Scene() {
        manager = std::make_unique<SkinLayerManager>();
        manager->setVertexCount(kVertices);
        layer = manager->createLayer();
        layer->setParent(manager->root, -1);
        for (int i = 0; i < kInfluences; ++i)
            layer->weights.ensureColumn(i);
        // Two non-zero influences per vertex, summing to 1. For example, vertex 30 gets 0.6 on
        // influence 30 and 0.4 on influence (30 + 7) % 32 = 5.
        for (uint32_t v = 0; v < kVertices; ++v) {
            float* row = layer->weights.row(v);
            row[v % kInfluences] = 0.6f;
            row[(v + 7) % kInfluences] = 0.4f;
        }
        // Column 3 is also the column that touchStampRows writes back.
        layer->paintTarget = 3;
        manager->currentLayer = layer;
        // Four floats per vertex for the whole mesh, sized up front so that recolourMarked can
        // write any vertex the recolour set names.
        manager->displayState.colours.assign(4 * size_t(kVertices), 0.0f);

        // The stamp is every grid point within kRadius of the centre (500, 500). x and y are
        // converted to double when c is subtracted, so points left of or below the centre do not
        // wrap around as unsigned values.
        const double c = kSide / 2.0;
        for (uint32_t y = 0; y < kSide; ++y)
            for (uint32_t x = 0; x < kSide; ++x)
                if ((x - c) * (x - c) + (y - c) * (y - c) <= kRadius * kRadius)
                    stamp.insert(y * kSide + x);
        // Done here, outside any timing, so that the list touchStampRows walks is already built.
        stamp.sortedList();
        context.manager = manager.get();
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

// Reads and writes back the rows of the stamp, as the stamp itself did just
// before the display recolours them.
void touchStampRows(Scene& s) {
    float sum = 0.0f;
    // Each of the 32 floats in every stamp row is read, so the rows are in cache before the timed
    // stamp recolour. DoNotOptimize on the sum keeps the reads from being dropped.
    for (uint32_t v : s.stamp.sorted) {
        float* row = s.layer->weights.row(v);
        for (int k = 0; k < kInfluences; ++k)
            sum += row[k];
        row[3] = row[3];
    }
    benchmark::DoNotOptimize(sum);
}

// `warm`: the stamp's rows were just touched by the stamp (as in a stroke);
// otherwise they come cold from memory after the whole-mesh pass.
void recolourRun(benchmark::State& state, int mode, bool warm) {
    Scene& s = scene();
    WeightsDisplayState& display = s.manager->displayState;
    display.options.weightsDisplayMode = mode;
    double stampTime = 0.0, wholeTime = 0.0;
    int runs = 0;
    for (auto _ : state) {
        // Reset to the stamp on every iteration, because the whole-mesh pass below replaces the
        // recolour set with the full range.
        display.recolour = s.stamp;
        if (warm)
            touchStampRows(s);
        auto t0 = Clock::now();
        recolourMarked(display, s.layer, nullptr, s.manager->runner());
        stampTime += seconds(t0);

        // Running the whole-mesh pass after the stamp pass in the same iteration is what makes the
        // next iteration's stamp rows cold when warm is false.
        display.recolour.setRange(0, kVertices);
        t0 = Clock::now();
        recolourMarked(display, s.layer, nullptr, s.manager->runner());
        wholeTime += seconds(t0);
        ++runs;
        benchmark::DoNotOptimize(display.colours.data());
    }
    state.counters["stamp_vertices"] = s.stamp.count();
    state.counters["stamp_ms"] = stampTime / runs * 1e3;
    state.counters["whole_mesh_ms"] = wholeTime / runs * 1e3;
    // Both totals cover the same number of runs, so this ratio is also the ratio of the averages.
    // With 10,000 of 1,000,000 vertices, time proportional to vertex count would give about 0.01.
    state.counters["ratio_to_whole_mesh"] = stampTime / wholeTime;
}

// Mode 0 is the all-influences display and mode 1 the grayscale display. The warm and cold
// variants differ only in whether touchStampRows runs before the stamp pass.
void BM_RecolourStampAllInfluences(benchmark::State& state) { recolourRun(state, 0, true); }
void BM_RecolourStampGrayscale(benchmark::State& state) { recolourRun(state, 1, true); }
void BM_RecolourStampAllInfluencesCold(benchmark::State& state) { recolourRun(state, 0, false); }
void BM_RecolourStampGrayscaleCold(benchmark::State& state) { recolourRun(state, 1, false); }

// The display mesh of a kSide x kSide grid: two triangles per cell.
void fillGridMesh(DisplayMesh& mesh) {
    mesh.clear();
    mesh.points.reserve(3 * size_t(kVertices));
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x)
            mesh.points.insert(mesh.points.end(), {float(x), 0.0f, float(y)});
    for (uint32_t y = 0; y + 1 < kSide; ++y)
        for (uint32_t x = 0; x + 1 < kSide; ++x) {
            const uint32_t v = y * kSide + x;
            mesh.triangles.insert(mesh.triangles.end(), {v, v + 1, v + kSide + 1, v, v + kSide + 1, v + kSide});
            mesh.edges.insert(mesh.edges.end(), {v, v + 1, v, v + kSide});
        }
    mesh.topologyLoaded = true;
}

void BM_PopulateGeometry(benchmark::State& state) {
    using namespace MHWRender;
    Scene& s = scene();
    // The shared display mesh is filled before the override is created and asked for its render
    // items.
    fillGridMesh(displayMesh());
    setCurrentPaintContext(&s.context);
    std::unique_ptr<MPxGeometryOverride> ov(MeshDisplayDrawOverride::creator(MObject()));
    MRenderItemList items;
    ov->updateRenderItems(MDagPath(), items);
    MGeometryRequirements requirements;
    requirements.vertexRequirements().append(MVertexBufferDescriptor("", MGeometry::kPosition, MGeometry::kFloat, 3));
    requirements.vertexRequirements().append(MVertexBufferDescriptor("", MGeometry::kColor, MGeometry::kFloat, 4));

    const DisplayMesh& mesh = displayMesh();
    // Every element counted is a 4-byte float or uint32_t. For the 1000 x 1000 grid this is
    // (3,000,000 points + 4,000,000 colours + 5,988,006 triangle indices + 3,992,004 edge indices)
    // * 4 = 67,920,040 bytes.
    const size_t bytes =
        (mesh.points.size() + s.manager->displayState.colours.size() + mesh.triangles.size() + mesh.edges.size()) * 4;
    std::vector<char> from(bytes, 1), to(bytes);
    double populate = 0.0, copy = 0.0;
    int runs = 0;
    for (auto _ : state) {
        // Constructed before t0, so building the MGeometry is not part of the populate time.
        MGeometry geometry;
        auto t0 = Clock::now();
        ov->populateGeometry(requirements, items, geometry);
        populate += seconds(t0);
        t0 = Clock::now();
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        copy += seconds(t0);
        ++runs;
    }
    // Removed so the playblast benchmark and the process exit do not see this benchmark's context.
    setCurrentPaintContext(nullptr);
    state.counters["populate_ms"] = populate / runs * 1e3;
    state.counters["memcpy_same_bytes_ms"] = copy / runs * 1e3;
    state.counters["ratio_to_memcpy"] = populate / copy;
}

void BM_Playblast1280x720(benchmark::State& state) {
    Scene& s = scene();
    std::string error;
    if (!mh::PluginManager::get().loadLinked("VelaneLinked", initializePlugin, uninitializePlugin, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    mh::MelOptions options;
    std::ostringstream out;
    options.out = &out;
    options.undoEnabled = false;
    // The polyPlane has 999 x 999 subdivisions, giving 1000 x 1000 = kVertices vertices, the same
    // count as the scene's layer. The plane is hidden, its mesh is connected to a display node
    // under a transform, and the perspective camera is placed to look at it.
    const auto made = mh::executeMel("polyPlane -w 999 -h 999 -sx 999 -sy 999 -n grid; setAttr grid.visibility 0; "
                                     "createNode transform -n Velane2_temp_display; "
                                     "createNode vln2MeshDisplay -n disp -p Velane2_temp_display; "
                                     "connectAttr gridShape.outMesh disp.referenceMesh; "
                                     "viewPlace -eye 0 900 700 -la 0 0 0 persp",
                                     options);
    if (!made.status) {
        state.SkipWithError(out.str().c_str());
        return;
    }
    // Clears what BM_PopulateGeometry left in the shared display mesh before the display node
    // draws.
    displayMesh().clear();
    setCurrentPaintContext(&s.context);
    s.manager->displayState.options.weightsDisplayMode = 0;
    // Mode 0, with every vertex marked for recolouring.
    s.manager->displayState.recolour.setRange(0, kVertices);
    double render = 0.0;
    int runs = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const mh::ui::Picture picture = mh::ui::renderActiveView(1280, 720);
        render += seconds(t0);
        ++runs;
        benchmark::DoNotOptimize(picture.rgb.data());
    }
    // One extra render, outside the timed loop, is written as a picture. A failure to write it is
    // not reported.
    std::string path = std::string(VELANE_BENCH_OUTPUT_DIR) + "/bench_weights_display.png";
    mh::ui::writePng(mh::ui::renderActiveView(1280, 720), path, error);
    setCurrentPaintContext(nullptr);
    state.counters["render_ms"] = render / runs * 1e3;
    state.counters["display_vertices"] = displayMesh().pointCount();
}

} // namespace

// UseRealTime makes the results wall-clock time, which includes the work done on the runner's
// threads. Iteration counts are fixed so the per-run averages cover a known number of runs.
BENCHMARK(BM_RecolourStampAllInfluences)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_RecolourStampGrayscale)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_RecolourStampAllInfluencesCold)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_RecolourStampGrayscaleCold)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_PopulateGeometry)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_Playblast1280x720)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

BENCHMARK_MAIN();
