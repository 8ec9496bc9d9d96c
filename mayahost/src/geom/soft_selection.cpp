// Soft selection: the settings, the falloff weights, and MGlobal::getRichSelection / MRichSelection.
#include "geom/soft_selection.h"

#include <maya/MDagPath.h>
#include <maya/MGlobal.h>
#include <maya/MRichSelection.h>
#include <maya/MSelectionList.h>

#include "core/component.h"
#include "core/scene.h"
#include "geom/mesh_data.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace mh {

// A function-local static: one settings object for the process, built on first call and shared by
// every caller, including getRichSelection.
SoftSelectSettings& softSelectSettings() {
    static SoftSelectSettings s;
    return s;
}

namespace {

// Hash grid over points for neighbourhood queries.
class PointGrid {
public:
    // Only the given ids are bucketed, so near() can report only those points; positions are read
    // as pos[3 * id].
    PointGrid(const std::vector<double>& pos, const std::vector<int>& ids, double cell) : cell_(cell) {
        for (int id : ids)
            cells_[key(cellOf(pos[3 * id]), cellOf(pos[3 * id + 1]), cellOf(pos[3 * id + 2]))].push_back(id);
    }
    // Calls fn(id) for every point in the cells within `radius` of p (a superset of the points within radius).
    template <class Fn>
    void near(const double* p, double radius, Fn&& fn) const {
        // Cells to scan on each side of p's cell; with the cell size equal to the radius, as in
        // softWeights, r = 1 and 27 cells are visited.
        const int64_t r = static_cast<int64_t>(std::ceil(radius / cell_));
        const int64_t cx = cellOf(p[0]), cy = cellOf(p[1]), cz = cellOf(p[2]);
        for (int64_t x = cx - r; x <= cx + r; ++x)
            for (int64_t y = cy - r; y <= cy + r; ++y)
                for (int64_t z = cz - r; z <= cz + r; ++z) {
                    auto it = cells_.find(key(x, y, z));
                    if (it == cells_.end())
                        continue;
                    for (int id : it->second)
                        fn(id);
                }
    }

private:
    // floor rather than truncation, so with cell 1 the value -0.5 lands in cell -1, not in cell 0
    // beside 0.5.
    int64_t cellOf(double v) const { return static_cast<int64_t>(std::floor(v / cell_)); }
    // Cells are hashed, so distant cells can share a bucket; both callers measure the real
    // distance of every id reported, so an extra id is only a candidate that gets rejected.
    static uint64_t key(int64_t x, int64_t y, int64_t z) {
        return (static_cast<uint64_t>(x) * 73856093u) ^ (static_cast<uint64_t>(y) * 19349663u) ^
               (static_cast<uint64_t>(z) * 83492791u);
    }
    double cell_;
    std::unordered_map<uint64_t, std::vector<int>> cells_;
};

double dist2(const std::vector<double>& pos, int a, const double* p) {
    const double dx = pos[3 * a] - p[0], dy = pos[3 * a + 1] - p[1], dz = pos[3 * a + 2] - p[2];
    return dx * dx + dy * dy + dz * dz;
}

} // namespace

std::vector<std::pair<int, float>> softWeights(const std::vector<double>& positions, const std::vector<int>& seeds,
                                               double distance) {
    // Seeds outside [0, n) are dropped and repeats merged, so vertices shared by several seed
    // edges or faces count once.
    const int n = static_cast<int>(positions.size() / 3);
    std::vector<int> unique;
    for (int s : seeds)
        if (s >= 0 && s < n)
            unique.push_back(s);
    std::sort(unique.begin(), unique.end());
    unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
    std::vector<std::pair<int, float>> out;
    if (unique.empty())
        return out;
    // !(distance > 0) also catches NaN; the seeds come back alone with weight 1, already sorted.
    if (!(distance > 0)) {
        for (int s : unique)
            out.emplace_back(s, 1.0f);
        return out;
    }
    std::vector<uint8_t> isSeed(n, 0);
    for (int s : unique)
        isSeed[s] = 1;
    // Only seeds go in the grid, with cell size equal to distance, so each vertex looks only at
    // seeds in its neighbouring cells.
    PointGrid grid(positions, unique, distance);
    const double r2 = distance * distance;
    for (int v = 0; v < n; ++v) {
        // Seeds are emitted inside the same loop as the other vertices, which keeps the output in
        // ascending vertex order.
        if (isSeed[v]) {
            out.emplace_back(v, 1.0f);
            continue;
        }
        double best = std::numeric_limits<double>::infinity();
        grid.near(&positions[3 * v], distance,
                  [&](int s) { best = std::min(best, dist2(positions, s, &positions[3 * v])); });
        // best stays infinite when no seed is in a nearby cell; vertices at or beyond distance get
        // no entry.
        if (best >= r2)
            continue;
        const double t = std::sqrt(best) / distance;
        // Smoothstep falloff: t = 0.5 gives w = 1 - 0.25 * 2 = 0.5, t = 0.25 gives 0.84375, and t
        // near 1 gives w near 0, which the w > 0 check drops.
        const double w = 1.0 - t * t * (3.0 - 2.0 * t);
        if (w > 0)
            out.emplace_back(v, static_cast<float>(w));
    }
    return out;
}

std::vector<int> mirroredVertices(const std::vector<double>& positions, const std::vector<int>& seeds, int axis,
                                  double tolerance) {
    const int n = static_cast<int>(positions.size() / 3);
    std::vector<int> all(n);
    for (int v = 0; v < n; ++v)
        all[v] = v;
    // A tolerance of zero or below becomes 1e-9, so only near-exact mirror positions match.
    const double tol = tolerance > 0 ? tolerance : 1e-9;
    // Cells four times the tolerance (at least 4e-6) keep near() to the 27 cells round the
    // reflected point; tol = 0.001 gives cells 0.004 wide.
    PointGrid grid(positions, all, std::max(tol, 1e-6) * 4);
    std::vector<int> out;
    for (int s : seeds) {
        if (s < 0 || s >= n)
            continue;
        double p[3] = {positions[3 * s], positions[3 * s + 1], positions[3 * s + 2]};
        // An axis outside 0..2 mirrors across x.
        p[axis < 0 || axis > 2 ? 0 : axis] *= -1;
        double best = tol * tol;
        int bestV = -1;
        grid.near(p, tol, [&](int v) {
            const double d = dist2(positions, v, p);
            // Keeps the closest vertex within tol; among equally distant vertices the lowest index
            // wins, so the choice does not depend on the order cells are visited.
            if (d <= best && (bestV < 0 || d < best || v < bestV)) {
                best = d;
                bestV = v;
            }
        });
        if (bestV >= 0)
            out.push_back(bestV);
    }
    // Several seeds can map to the same mirror vertex; sort and unique keep each once.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

namespace {

// World positions of a mesh shape's vertices.
bool worldPositions(const MDagPath& path, std::vector<double>& out, const MeshGeometry*& geom) {
    // Fails when the path's node has no mesh geometry; otherwise fills three doubles per vertex
    // and hands the geometry back through geom.
    geom = meshGeometryOf(path.node());
    if (!geom)
        return false;
    // Points are multiplied as row vectors by the inclusive matrix, whose row 3 holds the
    // translation.
    const MMatrix m = path.inclusiveMatrix();
    const int n = geom->numVertices();
    out.resize(3 * static_cast<size_t>(n));
    for (int v = 0; v < n; ++v) {
        const double x = geom->points[3 * v], y = geom->points[3 * v + 1], z = geom->points[3 * v + 2];
        for (int a = 0; a < 3; ++a)
            out[3 * v + a] = x * m[0][a] + y * m[1][a] + z * m[2][a] + m[3][a];
    }
    return true;
}

// The vertices of a mesh component: vertices as they are, faces and edges expanded to their vertices.
std::vector<int> seedVertices(const MeshGeometry& g, const Component& c) {
    std::vector<int> out;
    const MeshTopology& t = *g.topo;
    // Visits every index of the component's type when the component is complete, otherwise just
    // its listed elements.
    auto each = [&](auto&& fn) {
        if (c.complete) {
            const int n = c.apiType() == MFn::kMeshVertComponent   ? g.numVertices()
                          : c.apiType() == MFn::kMeshEdgeComponent ? g.numEdges()
                                                                   : g.numFaces();
            for (int i = 0; i < n; ++i)
                fn(i);
        } else {
            for (int i : c.elements)
                fn(i);
        }
    };
    switch (c.apiType()) {
    case MFn::kMeshVertComponent:
        each([&](int v) {
            if (v >= 0 && v < g.numVertices())
                out.push_back(v);
        });
        break;
    case MFn::kMeshEdgeComponent:
        // Edges give both end vertices and faces all their vertices, so shared vertices repeat
        // here; softWeights and mirroredVertices both return each vertex once.
        each([&](int e) {
            if (e < 0 || e >= g.numEdges())
                return;
            out.push_back(t.edgeVerts[2 * e]);
            out.push_back(t.edgeVerts[2 * e + 1]);
        });
        break;
    case MFn::kMeshPolygonComponent:
        each([&](int f) {
            if (f < 0 || f >= g.numFaces())
                return;
            for (int k = 0; k < t.counts[f]; ++k)
                out.push_back(t.faceVerts(f)[k]);
        });
        break;
    // Any other component type gives no seeds.
    default: break;
    }
    return out;
}

// Each weight goes in the first slot of its pair, with 0 in the second.
MObject weightedVertices(const std::vector<std::pair<int, float>>& weights) {
    auto c = std::make_shared<Component>(MFn::kMeshVertComponent);
    c->hasWeights = true;
    for (const auto& [v, w] : weights) {
        c->elements.push_back(v);
        c->weights.emplace_back(w, 0.0f);
    }
    return MObject(std::static_pointer_cast<Object>(c));
}

MObject plainVertices(const std::vector<int>& verts) {
    auto c = std::make_shared<Component>(MFn::kMeshVertComponent);
    c->elements = verts;
    return MObject(std::static_pointer_cast<Object>(c));
}

} // namespace

} // namespace mh

// ---------------------------------------------------------------------------------------------------------------
// MRichSelection

void MRichSelection::clear() {
    // The symmetry matrix also goes back to a default-constructed MMatrix.
    selection_.clear();
    symmetry_.clear();
    symmetryMatrix_ = MMatrix();
}

MStatus MRichSelection::getSelection(MSelectionList& selection) const {
    selection = selection_;
    return MStatus::kSuccess;
}

MStatus MRichSelection::getSymmetry(MSelectionList& symmetry) const {
    symmetry = symmetry_;
    return MStatus::kSuccess;
}

MStatus MRichSelection::setSelection(const MSelectionList& selection) {
    selection_ = selection;
    // A new selection drops the symmetry list, which was built for the previous selection.
    symmetry_.clear();
    return MStatus::kSuccess;
}

MStatus MRichSelection::getSymmetryMatrix(MMatrix& sm, MSpace::Space& space) const {
    sm = symmetryMatrix_;
    // The space is always reported as world, since getRichSelection mirrors world-space positions.
    space = MSpace::kWorld;
    return MStatus::kSuccess;
}

// ---------------------------------------------------------------------------------------------------------------
// MGlobal's rich selection

MStatus MGlobal::getRichSelection(MRichSelection& dest, bool /*defaultToActiveSelection*/) {
    // The rich selection is always derived from the active selection here.
    dest.clear();
    const mh::SoftSelectSettings& ss = mh::softSelectSettings();
    const MSelectionList& active = mh::Scene::get().activeSelection();
    MSelectionList& sel = dest.selectionRef();
    MSelectionList& sym = dest.symmetryRef();
    // The symmetry matrix has -1 on the diagonal entry of the mirror axis, so x gives diag(-1, 1,
    // 1); an out-of-range axis falls back to x, as in mirroredVertices.
    if (ss.symmetry) {
        MMatrix m;
        m[ss.symmetryAxis < 0 || ss.symmetryAxis > 2 ? 0 : ss.symmetryAxis]
         [ss.symmetryAxis < 0 || ss.symmetryAxis > 2 ? 0 : ss.symmetryAxis] = -1;
        dest.setSymmetryMatrix(m);
    }
    for (const MSelectionList::Item& item : active.items()) {
        // Only mesh vertex, edge and face components on a valid path get soft weights; plugs,
        // other components and plain nodes are copied into the selection unchanged.
        auto comp =
            item.component.isNull() ? nullptr : std::dynamic_pointer_cast<mh::Component>(item.component.mhObject());
        const bool meshComponent =
            comp && item.path.isValid() &&
            (comp->apiType() == MFn::kMeshVertComponent || comp->apiType() == MFn::kMeshEdgeComponent ||
             comp->apiType() == MFn::kMeshPolygonComponent);
        if (!meshComponent) {
            if (item.isPlug)
                sel.add(item.plug);
            else if (item.path.isValid())
                sel.add(item.path, item.component);
            else
                sel.add(item.node);
            continue;
        }
        MDagPath shapePath(item.path);
        // A component reached through a non-mesh path is moved down to the shape, so the geometry
        // and its world matrix come from the mesh.
        if (shapePath.apiType() != MFn::kMesh)
            shapePath.extendToShape();
        std::vector<double> pos;
        const mh::MeshGeometry* geom = nullptr;
        // Without geometry or topology no seeds can be found, so the item keeps its original
        // component and gets no symmetry entry.
        if (!mh::worldPositions(shapePath, pos, geom) || !geom->topo) {
            sel.add(item.path, item.component);
            continue;
        }
        const std::vector<int> seeds = mh::seedVertices(*geom, *comp);
        // With soft selection on, the component becomes weighted vertices grown from the seeds;
        // otherwise the original component is kept.
        if (ss.enabled)
            sel.add(item.path, mh::weightedVertices(mh::softWeights(pos, seeds, ss.distance)));
        else
            sel.add(item.path, item.component);
        // The seeds are mirrored and, with soft selection on, the same falloff is grown from the
        // mirror vertices into the symmetry list; items with no mirror match add nothing there.
        if (ss.symmetry) {
            const std::vector<int> mirrored = mh::mirroredVertices(pos, seeds, ss.symmetryAxis, ss.symmetryTolerance);
            if (mirrored.empty())
                continue;
            if (ss.enabled)
                sym.add(item.path, mh::weightedVertices(mh::softWeights(pos, mirrored, ss.distance)));
            else
                sym.add(item.path, mh::plainVertices(mirrored));
        }
    }
    return MStatus::kSuccess;
}

// Only the selection list is passed on; the symmetry list and matrix are not used.
MStatus MGlobal::setRichSelection(const MRichSelection& src) {
    MSelectionList sel;
    src.getSelection(sel);
    return MGlobal::setActiveSelectionList(sel);
}
