// Closest points on a large mesh: a 1001 x 1001-vertex height field cut into
// 2,000,000 triangles (the surface a mapping reads from) and a second, different
// 1000 x 1000-vertex mesh over the same area whose every vertex is looked up.
//   - building the surface (its closest-point hierarchy), from triangle lists as
//     the host hands them over;
//   - plain closest-point queries for every vertex of the second mesh, in the
//     mapping's 16 tasks on both cores;
//   - the whole vertex mapping (closest point, triangle, corner weights);
// the queries and the mapping with the second mesh close to the first (/0) and
// loosely fitted over it (/1);
// each set against memcpy of the mapping's inputs (both meshes' points and the
// triangles' vertex ids) measured in the same run. The load average is
// reported next to them: the machine is shared.

#include "bench_best_of.h"
#include "engine/parallel.h"
#include "mirror/build_mapping.h"
#include "mirror/plain_mesh.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <random>
#include <vector>

using namespace velane;
using namespace velane::Transfer;

namespace {

constexpr uint32_t kSourceSide = 1001; // 1,002,001 vertices, 2,000,000 triangles
constexpr uint32_t kDestinationSide = 1000;
constexpr uint32_t kTasks = 16;

using Clock = std::chrono::steady_clock;

double height(double x, double y) { return 0.2 * std::sin(3.0 * x) * std::cos(2.0 * y); }

std::vector<Point3> gridPoints(uint32_t side, double shake, double lift) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::vector<Point3> points;
    points.reserve(size_t(side) * side);
    for (uint32_t j = 0; j < side; ++j)
        for (uint32_t i = 0; i < side; ++i) {
            double x = 2.0 * i / (side - 1) + shake * unit(rng) / side;
            double y = 2.0 * j / (side - 1) + shake * unit(rng) / side;
            points.push_back({{x, y, height(x, y) + lift}});
        }
    return points;
}

std::vector<std::vector<uint32_t>> gridTriangles(uint32_t side) {
    std::vector<std::vector<uint32_t>> triangles;
    triangles.reserve(size_t(side - 1) * (side - 1) * 2);
    for (uint32_t j = 0; j + 1 < side; ++j)
        for (uint32_t i = 0; i + 1 < side; ++i) {
            uint32_t a = j * side + i;
            triangles.push_back({a, a + 1, a + 1 + side});
            triangles.push_back({a, a + 1 + side, a + side});
        }
    return triangles;
}

struct Fixture {
    ThreadRunner runner;
    std::vector<Point3> sourcePoints = gridPoints(kSourceSide, 0.0, 0.0);
    std::vector<std::vector<uint32_t>> sourceTriangles = gridTriangles(kSourceSide);
    std::shared_ptr<PlainMesh> source = std::make_shared<PlainMesh>(sourcePoints, sourceTriangles);
    // The second mesh lifted off the first by 0.0002 (a tenth of a source
    // edge: two tessellations of one shape) or by 0.01 (five edges: a loose fit,
    // where every query has dozens of triangles at nearly its distance).
    std::shared_ptr<PlainMesh> near = destination(0.0002);
    std::shared_ptr<PlainMesh> loose = destination(0.01);

    static std::shared_ptr<PlainMesh> destination(double lift) {
        return std::make_shared<PlainMesh>(gridPoints(kDestinationSide, 0.8, lift),
                                           std::vector<std::vector<uint32_t>>{});
    }
    const PlainMesh& destinationOf(benchmark::State& state) const { return state.range(0) ? *loose : *near; }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

using bench::bestOf;

// Processor time of the whole process (every thread), in seconds: less
// disturbed than the wall clock when other programs hold the cores.
double processSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// memcpy of what the mapping reads: the source's points and triangle vertex
// ids and the destination's points, into warm buffers; best of five.
double copyInputs() {
    Fixture& f = fixture();
    const size_t sourceBytes = f.sourcePoints.size() * sizeof(Point3);
    const size_t triangleBytes = f.sourceTriangles.size() * 3 * sizeof(uint32_t);
    const size_t destinationBytes = size_t(f.near->vertexCount()) * sizeof(Point3);
    std::vector<uint32_t> ids;
    ids.reserve(f.sourceTriangles.size() * 3);
    for (const auto& t : f.sourceTriangles)
        ids.insert(ids.end(), t.begin(), t.end());
    std::vector<Point3> destinationPoints(f.near->vertexCount());
    for (uint32_t v = 0; v < destinationPoints.size(); ++v)
        destinationPoints[v] = f.near->vertexPosition(v);
    std::vector<char> into(sourceBytes + triangleBytes + destinationBytes, 1);
    return bestOf(5, [&] {
        std::memcpy(into.data(), f.sourcePoints.data(), sourceBytes);
        std::memcpy(into.data() + sourceBytes, ids.data(), triangleBytes);
        std::memcpy(into.data() + sourceBytes + triangleBytes, destinationPoints.data(), destinationBytes);
        benchmark::DoNotOptimize(into.data());
        benchmark::ClobberMemory();
    });
}

void report(benchmark::State& state, double seconds, double cpuSeconds) {
    const double copy = copyInputs();
    double load[1] = {0.0};
    getloadavg(load, 1);
    state.counters["best_ms"] = seconds * 1e3;
    state.counters["copy_inputs_ms"] = copy * 1e3;
    state.counters["x_copy_inputs"] = seconds / copy;
    state.counters["load_avg"] = load[0];
    state.counters["cpu_all_threads_ms"] = cpuSeconds * 1e3;
}

void BM_BuildSurface2MTriangles(benchmark::State& state) {
    Fixture& f = fixture();
    double best = 1e30, cpu = 1e30;
    for (auto _ : state) {
        // Only the construction is timed (own clock): not the copies, not the release.
        std::vector<Point3> points = f.sourcePoints;
        std::vector<std::vector<uint32_t>> triangles = f.sourceTriangles;
        auto t0 = Clock::now();
        const double c0 = processSeconds();
        PlainMesh mesh(std::move(points), std::move(triangles));
        cpu = std::min(cpu, processSeconds() - c0);
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
        benchmark::DoNotOptimize(mesh.triangleCount());
    }
    report(state, best, cpu);
}
BENCHMARK(BM_BuildSurface2MTriangles)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ClosestPoints1MOnto2MTriangles(benchmark::State& state) {
    Fixture& f = fixture();
    const PlainMesh& destination = f.destinationOf(state);
    const uint32_t n = destination.vertexCount();
    const uint32_t block = (n + kTasks - 1) / kTasks;
    double best = 1e30, cpu = 1e30;
    for (auto _ : state) {
        const double c0 = processSeconds();
        best = std::min(best, bestOf(1, [&] {
                            f.runner.run((n + block - 1) / block, [&](uint32_t task) {
                                SurfaceHit hit;
                                for (uint32_t v = task * block; v < std::min(n, task * block + block); ++v) {
                                    f.source->closestPoint(destination.vertexPosition(v), hit);
                                    benchmark::DoNotOptimize(hit);
                                }
                            });
                        }));
        cpu = std::min(cpu, processSeconds() - c0);
    }
    report(state, best, cpu);
}
BENCHMARK(BM_ClosestPoints1MOnto2MTriangles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Mapping1MOnto2MTriangles(benchmark::State& state) {
    Fixture& f = fixture();
    VertexMapping mapping;
    double best = 1e30, cpu = 1e30;
    for (auto _ : state) {
        const double c0 = processSeconds();
        best = std::min(best, bestOf(1, [&] {
                            buildVertexMapping(mapping, *f.source, f.destinationOf(state), false, Matrix4(), Matrix4(),
                                               0, kClosestPoint, f.runner);
                            benchmark::DoNotOptimize(mapping.data());
                        }));
        cpu = std::min(cpu, processSeconds() - c0);
    }
    report(state, best, cpu);
}
BENCHMARK(BM_Mapping1MOnto2MTriangles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
