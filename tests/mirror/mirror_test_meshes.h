#pragma once

// Small plain meshes for the mirror tests.

#include "mirror/plain_mesh.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace mirror_test {

using velane::Transfer::PlainMesh;
using velane::Transfer::Point3;
using velane::Transfer::Uv;

// A grid of quads in the z = height(x, y) surface: vertex (i, j) is
// j * xs.size() + i at (xs[i], ys[j]); its UV is (u(x), y) for every corner.
struct GridSpec {
    std::vector<double> xs;
    std::vector<double> ys;
    double (*height)(double x, double y) = nullptr;
    double (*u)(double x) = nullptr; // default (x + 1) / 2
    // Moves vertex positions (not UVs) after the fact, when set.
    void (*jitter)(uint32_t vertex, Point3& p) = nullptr;
};

inline std::vector<double> evenSteps(double lo, double hi, uint32_t n) {
    std::vector<double> v(n);
    for (uint32_t i = 0; i < n; ++i)
        v[i] = lo + (hi - lo) * i / (n - 1);
    return v;
}

inline std::shared_ptr<PlainMesh> makeGrid(const GridSpec& s) {
    const uint32_t nx = static_cast<uint32_t>(s.xs.size()), ny = static_cast<uint32_t>(s.ys.size());
    std::vector<Point3> points;
    std::vector<Uv> vertexUv;
    for (uint32_t j = 0; j < ny; ++j)
        for (uint32_t i = 0; i < nx; ++i) {
            double x = s.xs[i], y = s.ys[j];
            Point3 p{{x, y, s.height ? s.height(x, y) : 0.0}};
            if (s.jitter)
                s.jitter(static_cast<uint32_t>(points.size()), p);
            points.push_back(p);
            vertexUv.push_back({{s.u ? s.u(x) : (x + 1.0) / 2.0, y}});
        }
    std::vector<std::vector<uint32_t>> polygons;
    std::vector<std::vector<Uv>> uvs;
    for (uint32_t j = 0; j + 1 < ny; ++j)
        for (uint32_t i = 0; i + 1 < nx; ++i) {
            uint32_t a = j * nx + i;
            std::vector<uint32_t> quad{a, a + 1, a + 1 + nx, a + nx};
            std::vector<Uv> quv;
            for (uint32_t v : quad)
                quv.push_back(vertexUv[v]);
            polygons.push_back(quad);
            uvs.push_back(quv);
        }
    return std::make_shared<PlainMesh>(std::move(points), std::move(polygons), std::move(uvs));
}

// A deterministic pseudo-random value in [-1, 1) from an integer.
inline double hashUnit(uint32_t k) {
    k ^= k >> 16;
    k *= 0x7feb352dU;
    k ^= k >> 15;
    k *= 0x846ca68bU;
    k ^= k >> 16;
    return (k & 0xffffff) / double(0x800000) - 1.0;
}

} // namespace mirror_test
