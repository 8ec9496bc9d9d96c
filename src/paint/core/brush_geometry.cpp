/*
 * Works out which mesh vertices one brush stamp reaches and how strongly, and casts the pointer
 * ray against the display mesh. collectStamp clears the stroke's `affected` set, then either tests
 * every point against the view cone (screen) or floods from the start vertices through the
 * stroke's neighbour table inside a sphere (surface). Both paths send each reached vertex through
 * reach, which raises the stroke's per-vertex intensity and brush-weight maxima that the stroke
 * kernels later read. hitTest builds the ray from brushCone and skips runs of triangles by
 * bounding boxes cached on the DisplayMesh. The mirror-side decider and displayMesh are
 * process-wide state shared by every caller.
 */
#include "paint/core/brush_geometry.h"

#include <algorithm>
#include <cmath>

namespace velane {

namespace {

// Set only through setMirrorSideDecider; while it is null, collectStamp leaves the stroke's mirror
// side as it is.
MirrorSideDecider g_mirrorSideDecider = nullptr;

constexpr float kTiny = 1e-6f;

inline Vec3f sub(const Vec3f& a, const Vec3f& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3f cross(const Vec3f& a, const Vec3f& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float dot(const Vec3f& a, const Vec3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float length(const Vec3f& a) { return std::sqrt(dot(a, a)); }
inline Vec3f pointAt(const float* points, uint32_t v) {
    const float* p = points + 3 * static_cast<size_t>(v);
    return {p[0], p[1], p[2]};
}

// In doubles because viewToWorld hands back double points; brushCone narrows to float only after
// the rim distances are taken.
double distance(const double a[3], const double b[3]) {
    const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Raises the maxima of a reached vertex; returns whether it joins the stamp.
bool reach(BrushStroke& stroke, uint32_t v, float x, bool screen, const SelectionWeightsView& selection,
           const BrushSettings& effective) {
    // The vertex's weight for this stamp, e.g. a solid shape (falloff 1), strength 0.5 and
    // selection weight 0.4 give 0.2; below kTiny the vertex counts as not reached and its maxima
    // stay untouched.
    const float b = falloff(effective.brushShape, x) * effective.strength * selection.at(v);
    if (b < kTiny)
        return false;
    bool grew = false;
    // The maxima only grow over a stroke: where stamps overlap, a vertex keeps the strongest
    // intensity and weight it met rather than adding them up.
    if (effective.intensity > stroke.vertexIntensity[v]) {
        stroke.vertexIntensity[v] = effective.intensity;
        grew = true;
    }
    if (b > stroke.vertexBrushWeight[v]) {
        stroke.vertexBrushWeight[v] = b;
        grew = true;
    }
    // The screen path keeps every reached vertex; the surface path drops one whose maxima did not
    // grow, unless the stroke smooths, in which case each stamp works the vertex again.
    return screen || grew || stroke.smoothing;
}

void screenProjection(BrushStroke& stroke, const float* points, uint32_t pointCount, const BrushCone& cone,
                      const SelectionWeightsView& selection, const BrushSettings& effective) {
    // Bounded by the stroke's arrays as well, so a point list longer than the bound vertex count
    // never indexes past vertexIntensity or vertexBrushWeight.
    const uint32_t count = std::min<uint32_t>(pointCount, static_cast<uint32_t>(stroke.vertexBrushWeight.size()));
    for (uint32_t v = 0; v < count; ++v) {
        const float x = coneDistance(cone, pointAt(points, v));
        // -1 from coneDistance means outside the cone: beyond either end, past the rim, or a
        // degenerate cone.
        if (x < 0.0f)
            continue;
        if (reach(stroke, v, x, true, selection, effective))
            stroke.affected.insert(v);
    }
}

// Floods from the start vertices over vertices inside the sphere; a vertex
// outside stops the flood there, so a gap in the mesh is never crossed.
void surfaceProjection(BrushStroke& stroke, const float* points, uint32_t pointCount, const StampRequest& request,
                       const SelectionWeightsView& selection, const BrushSettings& effective) {
    // Without a neighbour table the flood has no edges to walk, so the stamp reaches nothing.
    MeshNeighbourTable* table = stroke.neighbours;
    if (!table)
        return;
    // Visit marks left by the previous stamp must go, or vertices it reached would be skipped
    // here.
    table->clearVisited();
    // The smallest of the three counts, so that each index the flood follows fits the table, the
    // points and the stroke's arrays alike.
    const uint32_t limit =
        std::min<uint32_t>({table->vertexCount, pointCount, static_cast<uint32_t>(stroke.vertexBrushWeight.size())});
    const float radius = static_cast<float>(effective.surfaceRadius);
    const float radiusSquared = radius * radius;
    // Used as a stack with the start vertices pushed in reverse, so the first start vertex is
    // popped first and the flood runs depth first from it.
    std::vector<uint32_t> work(request.startVertices.rbegin(), request.startVertices.rend());
    while (!work.empty()) {
        const uint32_t v = work.back();
        work.pop_back();
        if (v >= limit || !table->visit(v))
            continue;
        const Vec3f d = sub(pointAt(points, v), request.centre);
        const float distanceSquared = dot(d, d);
        // A vertex outside the sphere is not painted and its neighbours are not pushed; this is
        // what stops the flood at the rim.
        if (distanceSquared > radiusSquared)
            continue;
        // Normalised distance for falloff: radius 2 and distance 1 give x 0.5. With radius 0 only
        // a vertex exactly at the centre passes the sphere test, and it gets x 0.
        const float x = radius > 0.0f ? std::sqrt(distanceSquared) / radius : 0.0f;
        if (reach(stroke, v, x, false, selection, effective))
            stroke.affected.insert(v);
        // Neighbours are pushed whether or not reach kept the vertex, so the flood passes through
        // unselected vertices (weight below kTiny) as long as they lie inside the sphere.
        for (uint64_t i = table->begin(v); i < table->end(v); ++i)
            if (!table->isVisited(table->neighbourIndex[i]))
                work.push_back(table->neighbourIndex[i]);
    }
}

} // namespace

// Projects the point onto the cone axis (t from the near point) and divides its distance from the
// axis by the radius interpolated at that depth. With near radius 1, far radius 3 and a point
// halfway along, r is 2; a point 1 off the axis gives 0.5.
float coneDistance(const BrushCone& cone, const Vec3f& point) {
    const float segmentLength = length(cone.segment);
    if (segmentLength < 1e-4f)
        return -1.0f;
    const Vec3f axis{cone.segment.x / segmentLength, cone.segment.y / segmentLength, cone.segment.z / segmentLength};
    const Vec3f d = sub(point, cone.origin);
    const float t = dot(d, axis);
    // Points in front of the near point or beyond the far point lie outside the cone.
    if (t < 0.0f || t > segmentLength)
        return -1.0f;
    const float along = t / segmentLength;
    const float r = (1.0f - along) * cone.nearRadius + along * cone.farRadius;
    if (r < 1e-4f)
        return -1.0f;
    const Vec3f off{d.x - axis.x * t, d.y - axis.y * t, d.z - axis.z * t};
    const float x = length(off) / r;
    // A point past the rim at its depth is outside, like one beyond the ends.
    return x > 1.0f ? -1.0f : x;
}

// Soft gives 1 at x 0, 0.5 at x 0.5 and 0 at x 1; Gaussian gives 1 at x 0 and falls as x grows;
// every other shape is flat 1.
float falloff(int32_t shape, float x) {
    const double d = x;
    switch (shape) {
    case kBrushSoft: return static_cast<float>(1.0 - (0.5 - 0.5 * std::cos(3.141592653589793 * d)));
    case kBrushGaussian: return static_cast<float>(std::pow(2.71828182846, d * d * -9.869587728099999));
    default: return 1.0f;
    }
}

BrushCone brushCone(const BrushView& view, int x, int y, double pixelRadius) {
    BrushCone cone;
    const int r = static_cast<int>(pixelRadius);
    // The rim is measured at most kRimProbe pixels from the centre and scaled to
    // the radius (the radii grow linearly with it): a view maps only pixels in a
    // limited range around it, which a large brush would leave.
    const int kRimProbe = 1000;
    // Example: a 2500-pixel radius probes 1000 pixels and scales the rim distances by 2.5. A
    // radius below one pixel probes 0, gives scale 0 and both radii 0, so coneDistance rejects
    // every point.
    const int probe = std::min(r, kRimProbe);
    double nearCentre[3], farCentre[3], nearRim[3], farRim[3];
    // If either pixel cannot be mapped, the default cone with a zero segment is returned, which
    // coneDistance treats as degenerate.
    if (!view.viewToWorld(x, y, nearCentre, farCentre) || !view.viewToWorld(x + probe, y, nearRim, farRim))
        return cone;
    const double scale = probe > 0 ? static_cast<double>(r) / probe : 0.0;
    cone.origin = {static_cast<float>(nearCentre[0]), static_cast<float>(nearCentre[1]),
                   static_cast<float>(nearCentre[2])};
    cone.segment = {static_cast<float>(farCentre[0] - nearCentre[0]), static_cast<float>(farCentre[1] - nearCentre[1]),
                    static_cast<float>(farCentre[2] - nearCentre[2])};
    cone.nearRadius = static_cast<float>(distance(nearRim, nearCentre) * scale);
    cone.farRadius = static_cast<float>(distance(farRim, farCentre) * scale);
    return cone;
}

namespace {

// Triangles per hit-test box: small enough that a ray crosses few boxes, large
// enough that the boxes are a small fraction of the mesh.
constexpr uint32_t kHitRun = 256;

// Rebuilt only when the mesh's version, its point or triangle storage or their sizes differ from
// those the boxes were built for; the cache is written through a const mesh, so hitBoxes is a
// mutable member.
const std::vector<float>& hitBoxes(const DisplayMesh& mesh) {
    DisplayMesh::HitBoxes& cache = mesh.hitBoxes;
    if (cache.version == mesh.version && cache.points == mesh.points.data() &&
        cache.pointValues == mesh.points.size() && cache.triangles == mesh.triangles.data() &&
        cache.triangleValues == mesh.triangles.size())
        return cache.boxes;
    const uint32_t pointCount = mesh.pointCount(), triangleCount = mesh.triangleCount();
    // Rounded up: 600 triangles give 3 runs, the last covering triangles 512 to 599.
    const uint32_t runs = (triangleCount + kHitRun - 1) / kHitRun;
    // Six floats per run: the minimum x, y, z followed by the maximum x, y, z.
    cache.boxes.assign(6 * static_cast<size_t>(runs), 0.0f);
    for (uint32_t r = 0; r < runs; ++r) {
        // A run with no valid triangle keeps these infinite bounds, and the margin arithmetic
        // leaves bounds that fail rayMeetsBox's `box[a] <= box[3 + a]` test, so such a run is
        // never searched.
        float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
        const uint32_t end = std::min(triangleCount, (r + 1) * kHitRun);
        for (size_t i = 3 * static_cast<size_t>(r) * kHitRun; i < 3 * static_cast<size_t>(end); ++i) {
            const uint32_t v = mesh.triangles[i];
            if (v >= pointCount)
                continue; // such a triangle is never hit
            const float* p = &mesh.points[3 * static_cast<size_t>(v)];
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], p[a]);
                hi[a] = std::max(hi[a], p[a]);
            }
        }
        // Widened a little, so that a hit the triangle test finds by rounding
        // just outside a triangle still falls in its box.
        for (int a = 0; a < 3; ++a) {
            // Part of the margin scales with the box's extent, part with the size of its
            // coordinates (float spacing grows with magnitude), and 1e-6 keeps a flat box at the
            // origin from having zero thickness.
            const float margin = 1e-4f * (hi[a] - lo[a]) + 1e-4f * std::max(std::fabs(lo[a]), std::fabs(hi[a])) + 1e-6f;
            cache.boxes[6 * r + a] = lo[a] - margin;
            cache.boxes[6 * r + 3 + a] = hi[a] + margin;
        }
    }
    // The key is stored only after the boxes are complete, so the next call can reuse them.
    cache.version = mesh.version;
    cache.points = mesh.points.data();
    cache.pointValues = mesh.points.size();
    cache.triangles = mesh.triangles.data();
    cache.triangleValues = mesh.triangles.size();
    return cache.boxes;
}

// Whether the ray origin + t direction, t > 0, meets the box at a t no larger
// than `limit`. A box that is empty (no valid triangle) is never met.
bool rayMeetsBox(const float* box, const Vec3f& origin, const Vec3f& direction, float limit) {
    const float o[3] = {origin.x, origin.y, origin.z}, d[3] = {direction.x, direction.y, direction.z};
    // Slab test: `enter` starts at 0 so only the part of the ray in front of its origin counts,
    // and `leave` starts at the limit so boxes met only beyond it are rejected.
    float enter = 0.0f, leave = limit;
    for (int a = 0; a < 3; ++a) {
        if (!(box[a] <= box[3 + a]))
            return false;
        // A ray parallel to this axis meets the slab only when its origin already lies between the
        // two planes.
        if (d[a] == 0.0f) {
            if (o[a] < box[a] || o[a] > box[3 + a])
                return false;
            continue;
        }
        float t0 = (box[a] - o[a]) / d[a], t1 = (box[3 + a] - o[a]) / d[a];
        if (t0 > t1)
            std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        // The ray's intervals inside the slabs seen so far do not overlap, so it misses the box.
        if (enter > leave)
            return false;
    }
    return true;
}

} // namespace

BrushHit hitTest(const BrushView& view, const DisplayMesh& mesh, int x, int y, const BrushSettings& settings,
                 const SelectionWeightsView& selection) {
    BrushHit hit;
    hit.screenX = static_cast<int16_t>(x);
    hit.screenY = static_cast<int16_t>(y);
    // The cone is filled in even when nothing is hit or the mesh is empty, so callers can still
    // use it (for instance for screen projection).
    hit.cone = brushCone(view, x, y, settings.screenRadius);
    if (mesh.empty())
        return hit;
    const Vec3f origin = hit.cone.origin, direction = hit.cone.segment;
    const uint32_t pointCount = mesh.pointCount();
    const float* points = mesh.points.data();
    const uint32_t triangleCount = mesh.triangleCount();
    const std::vector<float>& boxes = hitBoxes(mesh);
    float nearest = 0.0f;
    float bestU = 0.0f, bestV = 0.0f;
    int64_t best = -1;
    // boxes holds six floats per run, so this is the run count.
    for (uint32_t run = 0; run < boxes.size() / 6; ++run) {
        // Runs whose box the ray misses, or meets only beyond the nearest hit
        // so far (with room for rounding), cannot hold a nearer triangle.
        const float limit = best < 0 ? INFINITY : nearest * 1.001f + 1e-6f;
        if (!rayMeetsBox(&boxes[6 * static_cast<size_t>(run)], origin, direction, limit))
            continue;
        const uint32_t end = std::min(triangleCount, (run + 1) * kHitRun);
        for (uint32_t t = run * kHitRun; t < end; ++t) {
            const uint32_t* tri = &mesh.triangles[3 * static_cast<size_t>(t)];
            if (tri[0] >= pointCount || tri[1] >= pointCount || tri[2] >= pointCount)
                continue;
            // With a selection present, a triangle counts only if at least one of its corners has
            // weight above 0.001.
            if (selection.present() && selection.at(tri[0]) <= 0.001f && selection.at(tri[1]) <= 0.001f &&
                selection.at(tri[2]) <= 0.001f)
                continue;
            const Vec3f p0 = pointAt(points, tri[0]);
            const Vec3f e1 = sub(pointAt(points, tri[1]), p0);
            const Vec3f e2 = sub(pointAt(points, tri[2]), p0);
            // Ray-triangle test by barycentric coordinates: `det` near zero means the ray runs
            // parallel to the triangle's plane; u and v locate the crossing inside the triangle.
            const Vec3f p = cross(direction, e2);
            const float det = dot(e1, p);
            if (det > -1e-6f && det < 1e-6f)
                continue;
            const Vec3f s = sub(origin, p0);
            const float u = dot(s, p) / det;
            if (u < 0.0f || u > 1.0f)
                continue;
            const Vec3f q = cross(s, e1);
            const float v = dot(direction, q) / det;
            if (v < 0.0f || u + v > 1.0f)
                continue;
            // `along` is measured in units of the near-to-far segment, so 1 is the far plane; a
            // crossing at or behind the near point does not count.
            const float along = dot(e2, q) / det;
            if (along <= 0.0f)
                continue;
            // Strict `<` keeps the earlier triangle on a tie, as the header promises.
            if (best < 0 || along < nearest) {
                best = t;
                nearest = along;
                bestU = u;
                bestV = v;
            }
        }
    }
    if (best < 0)
        return hit;
    const uint32_t* tri = &mesh.triangles[3 * static_cast<size_t>(best)];
    const Vec3f p0 = pointAt(points, tri[0]), p1 = pointAt(points, tri[1]), p2 = pointAt(points, tri[2]);
    // The third barycentric weight, so the point is w·p0 + u·p1 + v·p2.
    const float w = 1.0f - bestU - bestV;
    hit.hit = true;
    hit.point = {w * p0.x + bestU * p1.x + bestV * p2.x, w * p0.y + bestU * p1.y + bestV * p2.y,
                 w * p0.z + bestU * p1.z + bestV * p2.z};
    // The normal follows the triangle's winding; a zero-area triangle leaves it unnormalised at
    // zero.
    Vec3f n = cross(sub(p1, p0), sub(p2, p0));
    const float len = length(n);
    if (len > 0.0f)
        n = {n.x / len, n.y / len, n.z / len};
    hit.normal = n;
    hit.u = bestU;
    hit.v = bestV;
    hit.triangle[0] = tri[0];
    hit.triangle[1] = tri[1];
    hit.triangle[2] = tri[2];
    return hit;
}

// `affected` is cleared per stamp, but the intensity and weight maxima are not, so they accumulate
// over the whole stroke.
void collectStamp(BrushStroke& stroke, const float* points, uint32_t pointCount, const StampRequest& request,
                  const SelectionWeightsView& selection, const BrushSettings& effective) {
    stroke.affected.clear();
    // Without points nothing is reached, yet the mirror-side decision below can still run on the
    // empty set.
    if (points && pointCount) {
        if (request.projectionMode == kProjectScreen)
            screenProjection(stroke, points, pointCount, request.cone, selection, effective);
        else
            surfaceProjection(stroke, points, pointCount, request, selection, effective);
    }
    // Side 3 means undecided; once the decider sets another side, later stamps of the stroke leave
    // it alone.
    if (request.decideMirrorSide && stroke.mirrorState.side == 3 && g_mirrorSideDecider)
        g_mirrorSideDecider(stroke);
}

void setMirrorSideDecider(MirrorSideDecider decider) { g_mirrorSideDecider = decider; }

// One mesh for the whole process, created on first use and shared by every caller.
DisplayMesh& displayMesh() {
    static DisplayMesh mesh;
    return mesh;
}

} // namespace velane
