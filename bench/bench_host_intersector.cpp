// Closest-point queries of MMeshIntersector for every vertex of a million-vertex mesh, as mirroring and transfer do.
#include <maya/MFnMesh.h>
#include <maya/MFnMeshData.h>
#include <maya/MMeshIntersector.h>
#include <maya/MThreadPool.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

struct Fixture {
    MObject mesh;
    std::vector<MPoint> queries;
};

// A wavy 1000 x 1000 grid (1,002,001 vertices, 2,000,000 triangles); the queries are its vertices moved a little off
// the surface (a slightly displaced copy, as when transferring between two versions of a mesh).
Fixture& fixture() {
    // Built once, on the first call of any benchmark, and shared by all of them afterwards.
    static Fixture f = [] {
        Fixture r;
        const int n = 1000;
        MFloatPointArray pts;
        // (n + 1)² = 1,002,001 grid points, row-major with j as the row: point (i, j) is at j * (n
        // + 1) + i.
        pts.setLength((n + 1) * (n + 1));
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) {
                const float x = -50.0f + 100.0f * i / n, z = 50.0f - 100.0f * j / n;
                // x runs from -50 to 50 with i and z from 50 to -50 with j, so neighbouring points
                // are 0.1 apart; the height is 2·sin(0.3x)·cos(0.2z).
                pts[j * (n + 1) + i] = MFloatPoint(x, 2.0f * std::sin(0.3f * x) * std::cos(0.2f * z), z);
            }
        MIntArray counts, connects;
        counts.setLength(n * n);
        connects.setLength(4 * n * n);
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                // a is the quad's corner at (i, j); for n = 1000, quad (0, 0) gets corners 0, 1,
                // 1002, 1001, walking round the cell into the next row.
                const int f = j * n + i, a = j * (n + 1) + i;
                counts[f] = 4;
                connects[4 * f] = a;
                connects[4 * f + 1] = a + 1;
                connects[4 * f + 2] = a + n + 2;
                connects[4 * f + 3] = a + n + 1;
            }
        MFnMeshData data;
        r.mesh = data.create();
        MFnMesh fn;
        fn.create(pts.length(), n * n, pts, counts, connects, r.mesh);
        r.queries.reserve(pts.length());
        for (unsigned k = 0; k < pts.length(); ++k)
            r.queries.emplace_back(pts[k].x + 0.013, pts[k].y + 0.05, pts[k].z - 0.007);
        return r;
    }();
    return f;
}

void BM_ClosestPointEveryVertex(benchmark::State& state) {
    Fixture& f = fixture();
    MMeshIntersector isect;
    // The intersector is created before the timed loop, so only the queries are measured.
    isect.create(f.mesh);
    MPointOnMesh hit;
    for (auto _ : state) {
        double sum = 0;
        for (const MPoint& q : f.queries) {
            isect.getClosestPoint(q, hit);
            // Summing a coordinate of each hit keeps the queries' results in use.
            sum += hit.getPoint().y;
        }
        benchmark::DoNotOptimize(sum);
    }
    // Items per iteration are the 1,002,001 queries.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(f.queries.size()));
}
BENCHMARK(BM_ClosestPointEveryVertex)->Unit(benchmark::kMillisecond);

// Each task gets its own Slice with its own sum, so tasks write to no shared field.
struct Slice {
    const MMeshIntersector* isect;
    const std::vector<MPoint>* queries;
    size_t begin, end;
    double sum;
};

MThreadRetVal querySlice(void* d) {
    auto* s = static_cast<Slice*>(d);
    MPointOnMesh hit;
    for (size_t k = s->begin; k < s->end; ++k) {
        s->isect->getClosestPoint((*s->queries)[k], hit);
        s->sum += hit.getPoint().y;
    }
    return nullptr;
}

// One task per slice under the root; executeAndJoin returns only after all of them finish.
void region(void* data, MThreadRootTask* root) {
    auto* slices = static_cast<std::vector<Slice>*>(data);
    for (Slice& s : *slices)
        MThreadPool::createTask(querySlice, &s, root);
    MThreadPool::executeAndJoin(root);
}

// The same queries split into 16 tasks of a thread-pool region, as the vertex mapping does.
void BM_ClosestPointEveryVertexParallel(benchmark::State& state) {
    Fixture& f = fixture();
    MThreadPool::init();
    MMeshIntersector isect;
    isect.create(f.mesh);
    // block = ⌈n / 16⌉ = 62,626, which gives 15 full slices and a last one of 62,611.
    const size_t n = f.queries.size(), block = (n + 15) / 16;
    for (auto _ : state) {
        // Rebuilt every iteration so each sum starts at zero; the vector is complete before the
        // region starts, so the &s pointers handed to the tasks stay valid.
        std::vector<Slice> slices;
        for (size_t b = 0; b < n; b += block)
            slices.push_back({&isect, &f.queries, b, std::min(n, b + block), 0.0});
        MThreadPool::newParallelRegion(region, &slices);
        benchmark::DoNotOptimize(slices.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
    MThreadPool::release();
}
// Real time, because the queries run on pool threads rather than the benchmark's own thread.
BENCHMARK(BM_ClosestPointEveryVertexParallel)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BuildIntersector(benchmark::State& state) {
    Fixture& f = fixture();
    // The timed iteration includes copying the mesh's points and faces, not just the intersector's
    // creation.
    for (auto _ : state) {
        // A fresh copy so the tree is built, not taken from the mesh's cache.
        MFnMeshData data;
        MObject copy = data.create();
        MFnMesh src(f.mesh);
        MFloatPointArray pts;
        src.getPoints(pts);
        MIntArray counts, connects;
        src.getVertices(counts, connects);
        MFnMesh fn;
        fn.create(pts.length(), counts.length(), pts, counts, connects, copy);
        MMeshIntersector isect;
        isect.create(copy);
        MPointOnMesh hit;
        isect.getClosestPoint(MPoint(0, 0, 0), hit);
        benchmark::DoNotOptimize(hit.faceIndex());
    }
}
// Two iterations only, since each rebuilds a million-face mesh.
BENCHMARK(BM_BuildIntersector)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
