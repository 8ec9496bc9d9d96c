// Making the first layer of a skinned mesh, which takes the skinCluster's existing weights,
// next to reading the same weights with MFnSkinCluster::getWeights in the same run.
//
// Mesh: a 1000 x 1000 plane (1,000,000 vertices) bound to 32 joints, up to 4 influences per
// vertex. Each iteration runs `vln2Layers -addLayer` through the script runtime (the first
// layer of the tree) and undoes it untimed. Counters: the best times in milliseconds and the
// ratio first layer / getWeights (goal: at most 2).
#include "bench_mel.h"
#include "cmd/runtime.h"
#include "plugin/plugins.h"

#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnSingleIndexedComponent.h>
#include <maya/MFnSkinCluster.h>
#include <maya/MSelectionList.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

constexpr int kSide = 999; // faces per side: (kSide + 1)^2 = 1,000,000 vertices
constexpr int kJoints = 32;

using bench::mel;
using bench::seconds;

struct Scene {
    bool ok = false;
    MDagPath mesh;
    MObject skin;
    MObject vertices;
    unsigned vertexCount = 0;

    Scene() {
        std::string name, error;
        if (!mh::PluginManager::get().load("Velane2", name, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return;
        }
        std::ostringstream s;
        s << "file -new -f; polyPlane -w 100 -h 100 -sx " << kSide << " -sy " << kSide << " -n benchPlane;";
        for (int j = 0; j < kJoints; ++j)
            s << "select -cl; joint -p " << (-48 + 3 * j) << " 0 " << ((j % 2) ? 10 : -10) << " -n bj" << j << ";";
        s << "skinCluster -mi 4 -n benchSkin";
        for (int j = 0; j < kJoints; ++j)
            s << " bj" << j;
        s << " benchPlane; vln2Layers -layerDataAttach benchPlane;";
        if (!mel(s.str()))
            return;
        MSelectionList list;
        list.add("benchPlane");
        list.add("benchSkin");
        list.getDagPath(0, mesh);
        mesh.extendToShape();
        list.getDependNode(1, skin);
        MFnSingleIndexedComponent fn;
        vertices = fn.create(MFn::kMeshVertComponent);
        vertexCount = (kSide + 1) * (kSide + 1);
        fn.setCompleteData(static_cast<int>(vertexCount));
        ok = true;
    }

    double readWeights() const {
        MFnSkinCluster fn(skin);
        MDoubleArray weights;
        unsigned influences = 0;
        const auto start = std::chrono::steady_clock::now();
        fn.getWeights(mesh, vertices, weights, influences);
        const double t = seconds(std::chrono::steady_clock::now() - start);
        benchmark::DoNotOptimize(weights.length());
        return t;
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

void BM_FirstLayerFromSkinWeights(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ok) {
        state.SkipWithError("scene set-up failed");
        return;
    }
    double bestRead = 1e30, bestLayer = 1e30;
    for (auto _ : state) {
        const double read = s.readWeights();
        const auto start = std::chrono::steady_clock::now();
        const bool added = mel("vln2Layers -addLayer -name base benchPlane");
        const double layer = seconds(std::chrono::steady_clock::now() - start);
        if (!added || !mel("undo")) {
            state.SkipWithError("adding or undoing the first layer failed");
            return;
        }
        state.SetIterationTime(layer);
        bestRead = std::min(bestRead, read);
        bestLayer = std::min(bestLayer, layer);
    }
    state.counters["getWeights_ms"] = bestRead * 1e3;
    state.counters["first_layer_ms"] = bestLayer * 1e3;
    state.counters["ratio_to_getWeights"] = bestLayer / bestRead;
}
BENCHMARK(BM_FirstLayerFromSkinWeights)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
