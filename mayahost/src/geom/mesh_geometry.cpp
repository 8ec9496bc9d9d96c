/*
 * Builds and queries polygon mesh geometry. MeshTopology::build checks face counts and vertex ids,
 * then derives from the face-vertex list a triangulation per face, an edge list and
 * vertex-to-neighbour, vertex-to-edge and vertex-to-face tables. The tables are stored as offset
 * arrays into flat lists. MeshGeometry::create pairs points with a newly built topology and resets
 * uvs and the cached tree. assignUVs fills a uv id per face-vertex, indexed like connects. The uv
 * queries map between triangles and faces through triFace and triLocal, and closestPointTree
 * builds and caches a TriangleBVH over triVerts, which pointsChanged discards.
 */
#include "geom/mesh_geometry.h"

#include "geom/closest_point.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace mh {

namespace {

// Double-precision vector for the triangulation tests; pointOf widens the float points.
struct V3 {
    double x, y, z;
};
inline V3 sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// v is a mesh vertex id and pts holds 3 floats per vertex.
V3 pointOf(const float* pts, int v) { return {pts[3 * v], pts[3 * v + 1], pts[3 * v + 2]}; }

// Triangulates one face into local corner triples. Convex faces are fanned from corner 0: (0,1,2), (0,2,3), ...
// Concave faces are ear-clipped in the plane of their Newell normal; a face that defeats ear clipping (degenerate or
// self-intersecting) falls back to the fan.
void triangulateFace(const float* pts, const int* fv, int n, std::vector<int>& outLocal) {
    // With no points there is no geometry to test, so any face is fanned. Every path adds n-2
    // triangles of face-local corners, which build's reserve counts on.
    if (n == 3 || pts == nullptr) {
        for (int i = 1; i + 1 < n; ++i) {
            outLocal.push_back(0);
            outLocal.push_back(i);
            outLocal.push_back(i + 1);
        }
        return;
    }
    // Newell normal. It follows the face's winding even for concave faces, so it serves as the
    // reference direction for every turn test below.
    V3 nrm{0, 0, 0};
    for (int i = 0; i < n; ++i) {
        V3 a = pointOf(pts, fv[i]), b = pointOf(pts, fv[(i + 1) % n]);
        nrm.x += (a.y - b.y) * (a.z + b.z);
        nrm.y += (a.z - b.z) * (a.x + b.x);
        nrm.z += (a.x - b.x) * (a.y + b.y);
    }
    bool convex = true;
    for (int i = 0; i < n && convex; ++i) {
        V3 a = pointOf(pts, fv[(i + n - 1) % n]), b = pointOf(pts, fv[i]), c = pointOf(pts, fv[(i + 1) % n]);
        // A corner turns the wrong way when (b-a) x (c-b) points against the normal. Collinear
        // corners give 0 and do not count as concave.
        if (dot(cross(sub(b, a), sub(c, b)), nrm) < 0)
            convex = false;
    }
    auto fan = [&]() {
        for (int i = 1; i + 1 < n; ++i) {
            outLocal.push_back(0);
            outLocal.push_back(i);
            outLocal.push_back(i + 1);
        }
    };
    if (convex) {
        fan();
        return;
    }
    // Face-local corners not yet clipped off.
    std::vector<int> ring(n);
    for (int i = 0; i < n; ++i)
        ring[i] = i;
    std::vector<int> result;
    // Points on an edge count as inside, so an ear touching another corner is rejected.
    auto inside = [&](V3 p, V3 a, V3 b, V3 c) {
        return dot(cross(sub(b, a), sub(p, a)), nrm) >= 0 && dot(cross(sub(c, b), sub(p, b)), nrm) >= 0 &&
               dot(cross(sub(a, c), sub(p, c)), nrm) >= 0;
    };
    while (ring.size() > 3) {
        bool clipped = false;
        const int m = static_cast<int>(ring.size());
        for (int i = 0; i < m; ++i) {
            int ip = ring[(i + m - 1) % m], ic = ring[i], in = ring[(i + 1) % m];
            V3 a = pointOf(pts, fv[ip]), b = pointOf(pts, fv[ic]), c = pointOf(pts, fv[in]);
            // Only a strictly convex tip can be an ear.
            if (dot(cross(sub(b, a), sub(c, b)), nrm) <= 0)
                continue; // reflex or flat corner
            bool empty = true;
            // An ear must contain no other remaining corner.
            for (int k = 0; k < m && empty; ++k) {
                int o = ring[k];
                if (o == ip || o == ic || o == in)
                    continue;
                if (inside(pointOf(pts, fv[o]), a, b, c))
                    empty = false;
            }
            if (!empty)
                continue;
            result.push_back(ip);
            result.push_back(ic);
            result.push_back(in);
            // Removes the tip; the break restarts the scan on the smaller ring.
            ring.erase(ring.begin() + i);
            clipped = true;
            break;
        }
        // A full pass found no ear. The partial result is dropped and the whole face is fanned, so
        // outLocal gets only the fan.
        if (!clipped) {
            fan();
            return;
        }
    }
    // The last three corners form the final triangle, making n-2 in all.
    result.push_back(ring[0]);
    result.push_back(ring[1]);
    result.push_back(ring[2]);
    outLocal.insert(outLocal.end(), result.begin(), result.end());
}

} // namespace

std::shared_ptr<const MeshTopology> MeshTopology::build(int numVertices, const std::vector<int>& counts,
                                                        const std::vector<int>& connects, const float* points,
                                                        std::string* error) {
    auto fail = [&](const std::string& msg) -> std::shared_ptr<const MeshTopology> {
        if (error)
            *error = msg;
        return nullptr;
    };
    if (numVertices < 0)
        return fail("negative vertex count");
    size_t total = 0;
    // Requiring at least 3 corners guarantees each face at least one triangle.
    for (int c : counts) {
        if (c < 3)
            return fail("a polygon needs at least 3 vertices");
        total += static_cast<size_t>(c);
    }
    if (total != connects.size())
        return fail("polygon counts do not match the polygon connects");
    for (int v : connects)
        if (v < 0 || v >= numVertices)
            return fail("polygon connect out of range");

    auto t = std::make_shared<MeshTopology>();
    t->numVertices = numVertices;
    t->counts = counts;
    t->connects = connects;
    const int nf = static_cast<int>(counts.size());
    // Prefix sums over counts. For counts {3,4} the offsets are {0,3,7}.
    t->faceOffsets.resize(nf + 1);
    t->faceOffsets[0] = 0;
    for (int f = 0; f < nf; ++f)
        t->faceOffsets[f + 1] = t->faceOffsets[f] + counts[f];

    // Triangles.
    t->triFaceOffsets.resize(nf + 1);
    std::vector<int> local;
    // Each n-gon yields n-2 triangles, so 3*(total-2*faces) ids are needed.
    t->triVerts.reserve(3 * (total - 2 * static_cast<size_t>(nf)));
    for (int f = 0; f < nf; ++f) {
        // The offset is taken before this face's triangles are appended.
        t->triFaceOffsets[f] = static_cast<int>(t->triVerts.size() / 3);
        local.clear();
        const int* fv = t->faceVerts(f);
        triangulateFace(points, fv, counts[f], local);
        // Local corner k maps to mesh vertex fv[k]. triLocal keeps k so uv lookups can find the
        // face-vertex.
        for (int k : local) {
            t->triLocal.push_back(k);
            t->triVerts.push_back(fv[k]);
        }
        for (size_t i = 0; i < local.size() / 3; ++i)
            t->triFace.push_back(f);
    }
    // The closing entry, so faceTriCount works for the last face too.
    t->triFaceOffsets[nf] = static_cast<int>(t->triVerts.size() / 3);

    // Edges in first-appearance order. Each vertex keeps the list of (other vertex, edge) it has been seen with;
    // vertex degrees are small, so a linear scan is faster than a hash map.
    std::vector<std::vector<std::pair<int, int>>> seen(numVertices);
    t->faceEdges.resize(connects.size());
    for (int f = 0; f < nf; ++f) {
        const int n = counts[f];
        const int* fv = t->faceVerts(f);
        for (int i = 0; i < n; ++i) {
            int a = fv[i], b = fv[(i + 1) % n];
            int lo = std::min(a, b), hi = std::max(a, b);
            int id = -1;
            for (auto& p : seen[lo])
                if (p.first == hi) {
                    id = p.second;
                    break;
                }
            if (id < 0) {
                id = static_cast<int>(t->edgeVerts.size() / 2);
                t->edgeVerts.push_back(a);
                t->edgeVerts.push_back(b);
                seen[lo].push_back({hi, id});
            }
            // For faces (0,1,2) then (2,1,3): edges 0..2 come from the first face; (2,1) finds
            // edge 1, and (1,3) and (3,2) become edges 3 and 4.
            t->faceEdges[t->faceOffsets[f] + i] = id;
        }
    }
    seen.clear();
    seen.shrink_to_fit();

    // Vertex -> neighbours through edges, ascending edge order.
    const int ne = t->numEdges();
    t->vertexNbrOffsets.assign(numVertices + 1, 0);
    // Counting sort. Each edge is counted at slot v+1 for both ends, and the prefix sum below
    // turns the counts into start offsets.
    for (int e = 0; e < ne; ++e) {
        ++t->vertexNbrOffsets[t->edgeVerts[2 * e] + 1];
        ++t->vertexNbrOffsets[t->edgeVerts[2 * e + 1] + 1];
    }
    for (int v = 0; v < numVertices; ++v)
        t->vertexNbrOffsets[v + 1] += t->vertexNbrOffsets[v];
    t->vertexNbr.resize(2 * static_cast<size_t>(ne));
    t->vertexEdges.resize(2 * static_cast<size_t>(ne));
    {
        // Write cursors start at each vertex's offset. Because edges are visited in ascending
        // order, each vertex's list comes out in ascending edge order.
        std::vector<int> fill(t->vertexNbrOffsets.begin(), t->vertexNbrOffsets.end() - 1);
        for (int e = 0; e < ne; ++e) {
            int a = t->edgeVerts[2 * e], b = t->edgeVerts[2 * e + 1];
            t->vertexNbr[fill[a]] = b;
            t->vertexEdges[fill[a]++] = e;
            t->vertexNbr[fill[b]] = a;
            t->vertexEdges[fill[b]++] = e;
        }
    }
    // Vertex -> faces, ascending.
    t->vertexFaceOffsets.assign(numVertices + 1, 0);
    // Counts every face-vertex, so a vertex repeated within a face is over-allocated here and
    // compacted below.
    for (int v : connects)
        ++t->vertexFaceOffsets[v + 1];
    for (int v = 0; v < numVertices; ++v)
        t->vertexFaceOffsets[v + 1] += t->vertexFaceOffsets[v];
    t->vertexFaces.resize(connects.size());
    {
        std::vector<int> fill(t->vertexFaceOffsets.begin(), t->vertexFaceOffsets.end() - 1);
        for (int f = 0; f < nf; ++f) {
            const int* fv = t->faceVerts(f);
            for (int i = 0; i < counts[f]; ++i) {
                int v = fv[i];
                // A vertex repeated within one face is listed once.
                if (fill[v] > t->vertexFaceOffsets[v] && t->vertexFaces[fill[v] - 1] == f)
                    continue;
                t->vertexFaces[fill[v]++] = f;
            }
        }
        // Drop the unused slots left by repeated vertices, keeping CSR layout.
        std::vector<int> compact;
        compact.reserve(t->vertexFaces.size());
        std::vector<int> offs(numVertices + 1, 0);
        for (int v = 0; v < numVertices; ++v) {
            // Rebuilds the offsets from only the filled part of each vertex's range.
            offs[v] = static_cast<int>(compact.size());
            for (int i = t->vertexFaceOffsets[v]; i < fill[v]; ++i)
                compact.push_back(t->vertexFaces[i]);
        }
        offs[numVertices] = static_cast<int>(compact.size());
        t->vertexFaces.swap(compact);
        t->vertexFaceOffsets.swap(offs);
    }
    return t;
}

bool MeshGeometry::create(std::vector<float> pts, const std::vector<int>& counts, const std::vector<int>& connects,
                          std::string* error) {
    if (pts.size() % 3 != 0) {
        if (error)
            *error = "point array length is not a multiple of 3";
        return false;
    }
    // build checks ids against pts.size()/3 vertices. On failure the current points, topology and
    // uvs stay as they were.
    auto t = MeshTopology::build(static_cast<int>(pts.size() / 3), counts, connects, pts.data(), error);
    if (!t)
        return false;
    points = std::move(pts);
    topo = std::move(t);
    // The cached tree was built over the old points.
    pointsChanged();
    // Uv ids are laid out per face-vertex of the old topology, so they are cleared.
    us.clear();
    vs.clear();
    uvIds.clear();
    return true;
}

bool MeshGeometry::assignUVs(std::vector<float> u, std::vector<float> v, const std::vector<int>& uvCounts,
                             const std::vector<int>& uvIdsIn, std::string* error) {
    auto fail = [&](const char* msg) {
        if (error)
            *error = msg;
        return false;
    };
    if (!topo)
        return fail("mesh has no topology");
    if (u.size() != v.size())
        return fail("u and v arrays differ in length");
    if (uvCounts.size() != topo->counts.size())
        return fail("uv counts do not match the polygon count");
    // Entries stay -1 for faces whose uv count is 0, and cornerUV reports those corners as having
    // no uv.
    std::vector<int> ids(topo->connects.size(), -1);
    size_t src = 0;
    for (size_t f = 0; f < uvCounts.size(); ++f) {
        const int c = uvCounts[f];
        // Each face takes either no uvs or one per corner.
        if (c != 0 && c != topo->counts[f])
            return fail("uv count of a polygon differs from its vertex count");
        // uvIdsIn is read in face order. With counts {3,4} and uvCounts {0,4}, its 4 ids fill
        // ids[3..6] and ids[0..2] stay -1.
        for (int k = 0; k < c; ++k, ++src) {
            if (src >= uvIdsIn.size())
                return fail("too few uv ids");
            int id = uvIdsIn[src];
            if (id < 0 || static_cast<size_t>(id) >= u.size())
                return fail("uv id out of range");
            ids[topo->faceOffsets[f] + k] = id;
        }
    }
    if (src != uvIdsIn.size())
        return fail("too many uv ids");
    // Nothing is stored until every check has passed, so a failure leaves the old uvs in place.
    us = std::move(u);
    vs = std::move(v);
    uvIds = std::move(ids);
    return true;
}

bool MeshGeometry::cornerUV(int f, int k, float& u, float& v) const {
    if (uvIds.empty() || !topo)
        return false;
    // k is face-local, so the face-vertex index is the face's offset plus k.
    int id = uvIds[topo->faceOffsets[f] + k];
    if (id < 0)
        return false;
    u = us[id];
    v = vs[id];
    return true;
}

bool MeshGeometry::uvOnTriangle(int t, double b0, double b1, double b2, float& u, float& v) const {
    const int f = topo->triFace[t];
    float u0, v0, u1, v1, u2, v2;
    // The triangle's face-local corners give each corner's uv. If any corner lacks one, there is
    // no result.
    if (!cornerUV(f, topo->triLocal[3 * t], u0, v0) || !cornerUV(f, topo->triLocal[3 * t + 1], u1, v1) ||
        !cornerUV(f, topo->triLocal[3 * t + 2], u2, v2))
        return false;
    u = static_cast<float>(b0 * u0 + b1 * u1 + b2 * u2);
    v = static_cast<float>(b0 * v0 + b1 * v1 + b2 * v2);
    return true;
}

bool MeshGeometry::pointAtUV(int f, float u, float v, double tolerance, double out[3]) const {
    if (!topo || f < 0 || f >= topo->numFaces())
        return false;
    // Only face f's own triangles are searched, in order.
    for (int t = topo->triFaceOffsets[f]; t < topo->triFaceOffsets[f + 1]; ++t) {
        float uu[3], vv[3];
        bool ok = true;
        for (int c = 0; c < 3 && ok; ++c)
            ok = cornerUV(f, topo->triLocal[3 * t + c], uu[c], vv[c]);
        // A corner without a uv ends the search for the whole face.
        if (!ok)
            return false;
        // Barycentric coordinates of (u, v) in the uv triangle.
        double d =
            (double(vv[1]) - vv[2]) * (double(uu[0]) - uu[2]) + (double(uu[2]) - uu[1]) * (double(vv[0]) - vv[2]);
        if (std::fabs(d) < 1e-20)
            continue;
        // For uv triangle (0,0),(1,0),(0,1) and (u,v)=(0.25,0.25): d=1, b0=0.5, b1=0.25, b2=0.25.
        double b0 = ((double(vv[1]) - vv[2]) * (u - double(uu[2])) + (double(uu[2]) - uu[1]) * (v - double(vv[2]))) / d;
        double b1 = ((double(vv[2]) - vv[0]) * (u - double(uu[2])) + (double(uu[0]) - uu[2]) * (v - double(vv[2]))) / d;
        double b2 = 1.0 - b0 - b1;
        // A negative tolerance counts as 0. The extra 1e-9 lets a uv lying on a shared edge be
        // found.
        const double tol = tolerance > 0 ? tolerance : 0.0;
        const double eps = 1e-9 + tol;
        // The first triangle within tolerance wins, so on a shared edge the lower triangle is
        // used.
        if (b0 < -eps || b1 < -eps || b2 < -eps)
            continue;
        // The same weights blend the triangle's 3D corners. A weight that is slightly negative
        // within tolerance extrapolates slightly past the edge.
        for (int a = 0; a < 3; ++a) {
            out[a] = b0 * points[3 * topo->triVerts[3 * t] + a] + b1 * points[3 * topo->triVerts[3 * t + 1] + a] +
                     b2 * points[3 * topo->triVerts[3 * t + 2] + a];
        }
        return true;
    }
    return false;
}

std::shared_ptr<const TriangleBVH> MeshGeometry::closestPointTree() const {
    // atomic_load lets concurrent callers read the cache without a lock. A mesh without topology
    // gets null.
    std::shared_ptr<const TriangleBVH> t = std::atomic_load(&tree_);
    if (t || !topo)
        return t;
    auto built = std::make_shared<TriangleBVH>();
    // TriangleBVH takes doubles, so the float points are widened.
    std::vector<double> pts(points.begin(), points.end());
    built->build(pts, topo->triVerts);
    t = built;
    // Threads that race here may each build a tree. The last store stays cached, and each caller
    // gets a complete tree.
    std::atomic_store(&tree_, t);
    return t;
}

// Holders of the old tree keep it alive through their shared_ptr. The next closestPointTree call
// builds a new one.
void MeshGeometry::pointsChanged() { std::atomic_store(&tree_, std::shared_ptr<const TriangleBVH>()); }

} // namespace mh
