/*
 * Builds the plane, cube, cylinder and sphere meshes for the creation commands. Each mesh is a set
 * of flat arrays: three floats per vertex, a vertex count per face, the face-vertex list, u and v
 * arrays, and per-face-vertex uv ids. Each maker first raises its subdivision counts to a minimum.
 * It then fills the arrays in a fixed order, so vertex, face and uv numbering is predictable. It
 * finishes with MeshGeometry::create and then assignUVs, which reuses the same face counts. The
 * makers share no state.
 */
#include "geom/primitives.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace mh {

MeshGeometry makePolyPlane(double w, double h, int sx, int sy) {
    // Counts below one become one, so a zero or negative subdivision still gives a single quad.
    sx = std::max(1, sx);
    sy = std::max(1, sy);
    std::vector<float> pts, us, vs;
    // Rows run from z = h/2 down to -h/2 as j grows and columns from x = -w/2 to w/2; u and v
    // follow i and j in the same order, so uv k belongs to vertex k.
    for (int j = 0; j <= sy; ++j)
        for (int i = 0; i <= sx; ++i) {
            pts.push_back(static_cast<float>(-w / 2 + w * i / sx));
            pts.push_back(0.0f);
            pts.push_back(static_cast<float>(h / 2 - h * j / sy));
            us.push_back(static_cast<float>(double(i) / sx));
            vs.push_back(static_cast<float>(double(j) / sy));
        }
    std::vector<int> counts, connects;
    for (int j = 0; j < sy; ++j)
        for (int i = 0; i < sx; ++i) {
            // a is the face's first grid vertex; with sx = 2, face (0, 0) is 0, 1, 4, 3, along its
            // row and back along the next, giving a normal along +y.
            const int a = j * (sx + 1) + i;
            counts.push_back(4);
            connects.insert(connects.end(), {a, a + 1, a + sx + 2, a + sx + 1});
        }
    MeshGeometry g;
    g.create(std::move(pts), counts, connects);
    // connects doubles as the uv id list because the uv arrays were filled in vertex order.
    g.assignUVs(std::move(us), std::move(vs), counts, connects);
    return g;
}

MeshGeometry makePolyCube(double w, double h, double d, int sx, int sy, int sz) {
    sx = std::max(1, sx);
    sy = std::max(1, sy);
    sz = std::max(1, sz);
    // One cube side as a grid in integer lattice coordinates: corner o at a = b = 0, steps U and V
    // for a and b, nu by nv cells, and (u0, v0, uw, vh) its rectangle in uv space.
    struct Side {
        int o[3], U[3], V[3];
        int nu, nv;
        float u0, v0, uw, vh;
    };
    // Lattice directions; o is the grid origin, U and V unit lattice steps with U x V pointing outwards.
    const Side sides[6] = {
        {{0, 0, sz}, {1, 0, 0}, {0, 1, 0}, sx, sy, 0.375f, 0.0f, 0.25f, 0.25f},    // front +z
        {{0, sy, sz}, {1, 0, 0}, {0, 0, -1}, sx, sz, 0.375f, 0.25f, 0.25f, 0.25f}, // top +y
        {{0, sy, 0}, {1, 0, 0}, {0, -1, 0}, sx, sy, 0.375f, 0.5f, 0.25f, 0.25f},   // back -z
        {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, sx, sz, 0.375f, 0.75f, 0.25f, 0.25f},    // bottom -y
        {{sx, 0, sz}, {0, 0, -1}, {0, 1, 0}, sz, sy, 0.625f, 0.0f, 0.25f, 0.25f},  // right +x
        {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, sz, sy, 0.125f, 0.0f, 0.25f, 0.25f},     // left -x
    };
    // Lattice point to vertex id; a point reached again by a later side reuses the earlier vertex,
    // which welds edges and corners, so the unit cube ends with 8 vertices.
    std::map<std::tuple<int, int, int>, int> ids;
    // A corner keeps one uv where two sides meet on the same uv edge (front/top, top/back, back/bottom, and the
    // right and left wings against front): the uv of a vertex at the same coordinates is shared.
    std::map<std::tuple<int, float, float>, int> uvOf;
    std::vector<float> pts, us, vs;
    std::vector<int> counts, connects, uvIds;
    for (const Side& s : sides) {
        std::vector<int> grid((s.nu + 1) * (s.nv + 1)), uvGrid(grid.size());
        for (int b = 0; b <= s.nv; ++b)
            for (int a = 0; a <= s.nu; ++a) {
                // Lattice point of grid corner (a, b); for the top side with sz = 1, (0, 0) is (0,
                // sy, 1) and (0, 1) is (0, sy, 0).
                const int L[3] = {s.o[0] + a * s.U[0] + b * s.V[0], s.o[1] + a * s.U[1] + b * s.V[1],
                                  s.o[2] + a * s.U[2] + b * s.V[2]};
                auto key = std::make_tuple(L[0], L[1], L[2]);
                auto it = ids.find(key);
                int id;
                if (it == ids.end()) {
                    id = static_cast<int>(pts.size() / 3);
                    ids.emplace(key, id);
                    // Lattice units scale onto the box centred on the origin: L[0] = 0 gives -w/2
                    // and L[0] = sx gives w/2.
                    pts.push_back(static_cast<float>(-w / 2 + w * L[0] / sx));
                    pts.push_back(static_cast<float>(-h / 2 + h * L[1] / sy));
                    pts.push_back(static_cast<float>(-d / 2 + d * L[2] / sz));
                } else {
                    id = it->second;
                }
                grid[b * (s.nu + 1) + a] = id;
                const float u = s.u0 + s.uw * static_cast<float>(a) / s.nu;
                const float v = s.v0 + s.vh * static_cast<float>(b) / s.nv;
                // emplace keeps an existing entry, so the stored index equals us.size() only when
                // this (vertex, u, v) is new and needs pushing; the front side's top edge (v = 0.0
                // + 0.25) and the top side's bottom edge (v = 0.25) hit the same key and share one
                // uv.
                auto uvIt = uvOf.emplace(std::make_tuple(id, u, v), static_cast<int>(us.size())).first;
                if (uvIt->second == static_cast<int>(us.size())) {
                    us.push_back(u);
                    vs.push_back(v);
                }
                uvGrid[b * (s.nu + 1) + a] = uvIt->second;
            }
        for (int b = 0; b < s.nv; ++b)
            for (int a = 0; a < s.nu; ++a) {
                // Corners go c0, c1 along U, then back along V; with U x V outwards this winds
                // counter-clockwise seen from outside.
                const int c0 = b * (s.nu + 1) + a, c1 = c0 + 1, c2 = c0 + s.nu + 2, c3 = c0 + s.nu + 1;
                counts.push_back(4);
                connects.insert(connects.end(), {grid[c0], grid[c1], grid[c2], grid[c3]});
                uvIds.insert(uvIds.end(), {uvGrid[c0], uvGrid[c1], uvGrid[c2], uvGrid[c3]});
            }
    }
    MeshGeometry g;
    g.create(std::move(pts), counts, connects);
    // uvIds rather than connects, because a welded vertex can carry a different uv on each side it
    // touches.
    g.assignUVs(std::move(us), std::move(vs), counts, uvIds);
    return g;
}

MeshGeometry makePolyCylinder(double r, double h, int sx, int sy, const double axis[3]) {
    // At least three segments around and one along the height.
    sx = std::max(3, sx);
    sy = std::max(1, sy);
    const double pi = 3.14159265358979323846;
    std::vector<float> pts, us, vs;
    // Rotation taking +y onto the axis (Rodrigues), row-vector form p' = p * R.
    double a[3] = {axis ? axis[0] : 0.0, axis ? axis[1] : 1.0, axis ? axis[2] : 0.0};
    double len = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    if (!(len > 0)) {
        a[0] = 0;
        a[1] = 1;
        a[2] = 0;
        len = 1;
    }
    for (double& c : a)
        c /= len;
    double R[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    {
        // Column-form rotation C with C*y = a; then R = C^T for row vectors.
        const double y[3] = {0, 1, 0};
        // k = y x a has length sin of the angle between y and a, and c = a[1] is its cosine; for a
        // = +x, k = (0, 0, -1), s = 1, c = 0, and C = I + sK + (1 - c)K^2 maps y to (1, 0, 0).
        double k[3] = {y[1] * a[2] - y[2] * a[1], y[2] * a[0] - y[0] * a[2], y[0] * a[1] - y[1] * a[0]};
        const double s = std::sqrt(k[0] * k[0] + k[1] * k[1] + k[2] * k[2]);
        const double c = a[1];
        double C[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        // Below 1e-12 y and a are parallel and k has no direction: +y keeps C as the identity, -y
        // takes the half turn in the else branch.
        if (s > 1e-12) {
            for (double& kk : k)
                kk /= s;
            const double K[3][3] = {{0, -k[2], k[1]}, {k[2], 0, -k[0]}, {-k[1], k[0], 0}};
            double K2[3][3];
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) {
                    K2[i][j] = 0;
                    for (int m = 0; m < 3; ++m)
                        K2[i][j] += K[i][m] * K[m][j];
                }
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    C[i][j] = (i == j) + s * K[i][j] + (1 - c) * K2[i][j];
        } else if (c < 0) {
            C[1][1] = -1; // half turn about x
            C[2][2] = -1;
        }
        // The transpose lets the loop below rotate each point as a row vector, p' = p * R.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                R[i][j] = C[j][i];
    }
    for (int j = 0; j <= sy; ++j)
        for (int i = 0; i < sx; ++i) {
            const double t = 2 * pi * i / sx;
            const double p[3] = {r * std::cos(t), -h / 2 + h * j / sy, -r * std::sin(t)};
            for (int c = 0; c < 3; ++c)
                pts.push_back(static_cast<float>(p[0] * R[0][c] + p[1] * R[1][c] + p[2] * R[2][c]));
        }
    std::vector<int> counts, connects, uvIds;
    // The side uv grid has sx + 1 columns; column sx repeats ring vertex 0 at u = 1, so the last
    // quad's uvs do not wrap back to u = 0.
    for (int j = 0; j <= sy; ++j)
        for (int i = 0; i <= sx; ++i) {
            us.push_back(static_cast<float>(double(i) / sx));
            vs.push_back(static_cast<float>(0.5 * j / sy));
        }
    for (int j = 0; j < sy; ++j)
        for (int i = 0; i < sx; ++i) {
            // Vertex ids wrap through i1 to close the ring while uvs use column sx; with sx = 4
            // and j = 0 the last quad is vertices 3, 0, 4, 7 and uvs 3, 4, 9, 8.
            const int i1 = (i + 1) % sx;
            counts.push_back(4);
            connects.insert(connects.end(), {j * sx + i, j * sx + i1, (j + 1) * sx + i1, (j + 1) * sx + i});
            const int u0 = j * (sx + 1) + i;
            uvIds.insert(uvIds.end(), {u0, u0 + 1, u0 + sx + 2, u0 + sx + 1});
        }
    // Bottom cap seen from below: reverse ring order. Top cap: ring order.
    const int bottomUV = static_cast<int>(us.size());
    for (int i = 0; i < sx; ++i) {
        const double t = 2 * pi * i / sx;
        // v uses minus sin, so the reversed vertex order of the bottom cap still runs
        // counter-clockwise in uv space.
        us.push_back(static_cast<float>(0.25 + 0.24 * std::cos(t)));
        vs.push_back(static_cast<float>(0.75 - 0.24 * std::sin(t)));
    }
    const int topUV = static_cast<int>(us.size());
    for (int i = 0; i < sx; ++i) {
        const double t = 2 * pi * i / sx;
        us.push_back(static_cast<float>(0.75 + 0.24 * std::cos(t)));
        vs.push_back(static_cast<float>(0.75 + 0.24 * std::sin(t)));
    }
    counts.push_back(sx);
    for (int i = 0; i < sx; ++i) {
        // (sx - i) % sx lists ring 0 as 0, sx-1, ..., 1 (sx = 4: 0, 3, 2, 1), reversing the
        // winding so the cap faces -y before rotation.
        const int k = (sx - i) % sx;
        connects.push_back(k);
        uvIds.push_back(bottomUV + k);
    }
    counts.push_back(sx);
    for (int i = 0; i < sx; ++i) {
        connects.push_back(sy * sx + i);
        uvIds.push_back(topUV + i);
    }
    MeshGeometry g;
    g.create(std::move(pts), counts, connects);
    g.assignUVs(std::move(us), std::move(vs), counts, uvIds);
    return g;
}

MeshGeometry makePolySphere(double r, int sx, int sy) {
    // At least three segments and two bands, so at least one ring lies between the poles.
    sx = std::max(3, sx);
    sy = std::max(2, sy);
    const double pi = 3.14159265358979323846;
    std::vector<float> pts, us, vs;
    // Rings from the bottom up; vertex i of a ring sits one step further round than i - 1, starting one step past +x.
    for (int j = 1; j < sy; ++j) {
        // Poles are not in any ring, so latitude index j is stored as row j - 1 and vertex (j, i)
        // has index (j - 1) * sx + i.
        const double lat = -pi / 2 + pi * j / sy;
        for (int i = 0; i < sx; ++i) {
            const double t = 2 * pi * (i + 1) / sx;
            pts.push_back(static_cast<float>(r * std::cos(lat) * std::cos(t)));
            pts.push_back(static_cast<float>(r * std::sin(lat)));
            pts.push_back(static_cast<float>(-r * std::cos(lat) * std::sin(t)));
        }
    }
    const int south = sx * (sy - 1), north = south + 1;
    pts.insert(pts.end(), {0.0f, static_cast<float>(-r), 0.0f, 0.0f, static_cast<float>(r), 0.0f});
    // Ring uvs with a seam column (u = 1 repeats the first vertex of each ring), then one uv per pole triangle.
    for (int j = 1; j < sy; ++j)
        for (int i = 0; i <= sx; ++i) {
            us.push_back(static_cast<float>(double(i) / sx));
            vs.push_back(static_cast<float>(double(j) / sy));
        }
    // sx south uvs at v = 0 then sx north uvs at v = 1, each at the centre u of its triangle's
    // column.
    const int southUV = static_cast<int>(us.size()), northUV = southUV + sx;
    for (float v : {0.0f, 1.0f})
        for (int i = 0; i < sx; ++i) {
            us.push_back(static_cast<float>((i + 0.5) / sx));
            vs.push_back(v);
        }
    std::vector<int> counts, connects, uvIds;
    // Quads join stored row j to row j + 1, giving sy - 2 bands; with sy = 2 there is a single
    // ring, no quads, and only the 2 * sx pole triangles.
    for (int j = 0; j + 2 < sy; ++j)
        for (int i = 0; i < sx; ++i) {
            const int i1 = (i + 1) % sx;
            counts.push_back(4);
            connects.insert(connects.end(), {j * sx + i, j * sx + i1, (j + 1) * sx + i1, (j + 1) * sx + i});
            const int u0 = j * (sx + 1) + i;
            uvIds.insert(uvIds.end(), {u0, u0 + 1, u0 + sx + 2, u0 + sx + 1});
        }
    for (int i = 0; i < sx; ++i) {
        counts.push_back(3);
        connects.insert(connects.end(), {(i + 1) % sx, i, south});
        // For i = sx - 1 the vertex (i + 1) % sx wraps to 0, while uv i + 1 is the seam uv at u =
        // 1 in the first ring row.
        uvIds.insert(uvIds.end(), {i + 1, i, southUV + i});
    }
    // First vertex and first uv of the last stored ring, row sy - 2.
    const int top = (sy - 2) * sx, topUV = (sy - 2) * (sx + 1);
    for (int i = 0; i < sx; ++i) {
        counts.push_back(3);
        connects.insert(connects.end(), {top + i, top + (i + 1) % sx, north});
        uvIds.insert(uvIds.end(), {topUV + i, topUV + i + 1, northUV + i});
    }
    MeshGeometry g;
    g.create(std::move(pts), counts, connects);
    g.assignUVs(std::move(us), std::move(vs), counts, uvIds);
    return g;
}

} // namespace mh
