// Brush geometry: neighbour weights, falloff shapes, the brush cone, the hit
// test against the displayed mesh, and the surface and screen projections.
#include "paint/core/brush_geometry.h"
#include "paint/core/mesh_neighbours.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <vector>

using namespace velane;

namespace {

// Looks down -z: pixel (x, y) is world (x / 10, y / 10), near plane z = 10, far z = -10.
class OrthoView : public BrushView {
public:
    bool viewToWorld(int x, int y, double nearPoint[3], double farPoint[3]) const override {
        nearPoint[0] = farPoint[0] = x * 0.1;
        nearPoint[1] = farPoint[1] = y * 0.1;
        nearPoint[2] = 10.0;
        farPoint[2] = -10.0;
        return true;
    }
};

// An eye at (0, 0, 10); the ray of pixel (x, y) has direction (x, y, -1000) / 1000,
// meeting the near plane at distance 1 and the far plane at distance 100.
class PerspectiveView : public BrushView {
public:
    bool viewToWorld(int x, int y, double nearPoint[3], double farPoint[3]) const override {
        const double d[3] = {x * 0.001, y * 0.001, -1.0};
        for (int i = 0; i < 3; ++i) {
            nearPoint[i] = (i == 2 ? 10.0 : 0.0) + d[i];
            farPoint[i] = (i == 2 ? 10.0 : 0.0) + d[i] * 100.0;
        }
        return true;
    }
};

// Maps only the pixels a short can hold, as the host's views do.
class ShortRangeView : public OrthoView {
public:
    bool viewToWorld(int x, int y, double nearPoint[3], double farPoint[3]) const override {
        if (std::abs(x) > 32767 || std::abs(y) > 32767)
            return false;
        return OrthoView::viewToWorld(x, y, nearPoint, farPoint);
    }
};

class BlindView : public BrushView {
public:
    bool viewToWorld(int, int, double[3], double[3]) const override { return false; }
};

// Two 3 x 3 grids of spacing 1 over x, y in 0..2: vertices 0-8 at z = 0 and
// 9-17 behind them at z = -2. The back grid's triangles come first.
DisplayMesh twoPlanes() {
    DisplayMesh mesh;
    for (float z : {0.0f, -2.0f})
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                mesh.points.insert(mesh.points.end(), {float(x), float(y), z});
    for (uint32_t base : {9u, 0u})
        for (uint32_t j = 0; j < 2; ++j)
            for (uint32_t i = 0; i < 2; ++i) {
                const uint32_t a = base + j * 3 + i, b = a + 1, c = a + 4, d = a + 3;
                mesh.triangles.insert(mesh.triangles.end(), {a, b, c, a, c, d});
            }
    return mesh;
}

BrushStroke freshStroke(uint32_t vertexCount, int32_t mode = kPaintReplace) {
    BrushStroke stroke;
    stroke.settings = BrushSettings::defaultsFor(mode);
    stroke.smoothing = stroke.settings.isSmoothing();
    stroke.bindVertexCount(vertexCount);
    return stroke;
}

std::set<uint32_t> members(const VertexSet& set) { return {set.members.begin(), set.members.end()}; }

} // namespace

TEST(NeighbourTable, InverseDistanceWeightsInEdgeOrder) {
    // 0 - 1 at distance 1, 1 - 2 at distance 3; vertex 3 has no edge; the
    // last edge names a vertex beyond the mesh and adds no neighbour.
    const float points[] = {0, 0, 0, 1, 0, 0, 4, 0, 0, 9, 9, 9};
    const uint32_t edges[] = {1, 2, 0, 1, 2, 7};
    MeshNeighbourTable table;
    buildNeighbourTable(table, 4, points, edges, 3);
    ASSERT_EQ(table.offsets.size(), 5u);
    EXPECT_EQ(table.edges.size(), 3u);
    EXPECT_EQ(table.edges[1], (std::pair<uint32_t, uint32_t>(0, 1)));
    ASSERT_EQ(table.end(1) - table.begin(1), 2u);
    EXPECT_EQ(table.neighbourIndex[table.begin(1)], 2u); // list order follows the edges
    EXPECT_EQ(table.neighbourIndex[table.begin(1) + 1], 0u);
    EXPECT_NEAR(table.neighbourWeight[table.begin(1)], 0.25f, 1e-5f);
    EXPECT_NEAR(table.neighbourWeight[table.begin(1) + 1], 0.75f, 1e-5f);
    ASSERT_EQ(table.end(0) - table.begin(0), 1u);
    EXPECT_FLOAT_EQ(table.neighbourWeight[table.begin(0)], 1.0f);
    EXPECT_EQ(table.end(3), table.begin(3));
    EXPECT_EQ(table.offsets[4], 4u);
}

TEST(Falloff, Shapes) {
    struct {
        int32_t shape;
        float x, expected, tolerance;
    } cases[] = {
        {kBrushSolid, 0.0f, 1.0f, 0},
        {kBrushSolid, 0.7f, 1.0f, 0},
        {kBrushSolid, 1.0f, 1.0f, 0},
        {kBrushSoft, 0.0f, 1.0f, 1e-7f},
        {kBrushSoft, 0.5f, 0.5f, 1e-7f},
        {kBrushSoft, 1.0f, 0.0f, 1e-7f},
        {kBrushSoft, 0.25f, 0.85355339f, 1e-7f},
        {kBrushGaussian, 0.0f, 1.0f, 1e-7f},
        {kBrushGaussian, 1.0f, 5.17e-5f, 1e-6f},
        {kBrushGaussian, 0.5f, 0.0848f, 1e-4f},
        {7, 0.9f, 1.0f, 0}, // unknown shapes are solid
    };
    for (const auto& c : cases)
        EXPECT_NEAR(falloff(c.shape, c.x), c.expected, c.tolerance) << c.shape << " at " << c.x;
}

TEST(BrushConeTest, NearAndFarRadiiFromTheView) {
    const BrushCone cone = brushCone(PerspectiveView(), 100, 0, 50.9); // radius truncated to 50 px
    EXPECT_NEAR(cone.origin.x, 0.1f, 1e-6f);
    EXPECT_NEAR(cone.origin.z, 9.0f, 1e-6f);
    EXPECT_NEAR(cone.segment.x, 9.9f, 1e-5f);
    EXPECT_NEAR(cone.segment.z, -99.0f, 1e-5f);
    EXPECT_NEAR(cone.nearRadius, 0.05f, 1e-6f);
    EXPECT_NEAR(cone.farRadius, 5.0f, 1e-5f);

    // A radius reaching past the pixels the view maps: the cone is as wide all the same.
    for (double pixels : {60000.0, 1.0e6}) {
        const BrushCone wide = brushCone(ShortRangeView(), 600, 10, pixels);
        EXPECT_NEAR(wide.nearRadius, 0.1 * pixels, 1e-3 * pixels) << pixels;
        EXPECT_NEAR(wide.farRadius, 0.1 * pixels, 1e-3 * pixels) << pixels;
    }

    const BrushCone blind = brushCone(BlindView(), 10, 10, 50);
    EXPECT_EQ(blind.segment.z, 0.0f);
    EXPECT_EQ(blind.nearRadius, 0.0f);
}

TEST(HitTest, NearestTriangleSelectionAwareAndMisses) {
    const DisplayMesh mesh = twoPlanes();
    BrushSettings settings;
    settings.screenRadius = 5;

    BrushHit hit = hitTest(OrthoView(), mesh, 17, 4, settings, SelectionWeightsView());
    ASSERT_TRUE(hit.hit);
    EXPECT_EQ(hit.screenX, 17);
    EXPECT_EQ(hit.screenY, 4);
    EXPECT_EQ(hit.triangle[0], 1u);
    EXPECT_EQ(hit.triangle[1], 2u);
    EXPECT_EQ(hit.triangle[2], 5u);
    EXPECT_NEAR(hit.u, 0.3f, 1e-5f);
    EXPECT_NEAR(hit.v, 0.4f, 1e-5f);
    EXPECT_NEAR(hit.point.x, 1.7f, 1e-5f);
    EXPECT_NEAR(hit.point.y, 0.4f, 1e-5f);
    EXPECT_NEAR(hit.point.z, 0.0f, 1e-6f);
    EXPECT_NEAR(hit.normal.z, 1.0f, 1e-6f);
    EXPECT_NEAR(hit.cone.nearRadius, 0.5f, 1e-6f);

    // The front grid unselected: the ray passes through to the back grid.
    std::vector<float> selection(18, 1.0f);
    for (int v = 0; v < 9; ++v)
        selection[v] = 0.0f;
    hit = hitTest(OrthoView(), mesh, 17, 4, settings, SelectionWeightsView(selection));
    ASSERT_TRUE(hit.hit);
    EXPECT_EQ(hit.triangle[0], 10u);
    EXPECT_NEAR(hit.point.z, -2.0f, 1e-5f);

    hit = hitTest(OrthoView(), mesh, 50, 50, settings, SelectionWeightsView()); // off the mesh
    EXPECT_FALSE(hit.hit);
    EXPECT_EQ(hit.u, 0.0f);
    EXPECT_EQ(hit.triangle[0], 0u);
    EXPECT_NEAR(hit.cone.origin.x, 5.0f, 1e-6f);

    EXPECT_FALSE(hitTest(OrthoView(), DisplayMesh(), 17, 4, settings, SelectionWeightsView()).hit);
}

// Three n x n grids of unit quads over x, y in 0..n, each grid its own
// vertices: one at z = -2, then two at z = 0 (the second a copy of the first).
DisplayMesh stackedGrids(uint32_t n) {
    DisplayMesh mesh;
    for (float z : {-2.0f, 0.0f, 0.0f}) {
        const uint32_t base = mesh.pointCount();
        for (uint32_t y = 0; y <= n; ++y)
            for (uint32_t x = 0; x <= n; ++x)
                mesh.points.insert(mesh.points.end(), {float(x), float(y), z});
        for (uint32_t j = 0; j < n; ++j)
            for (uint32_t i = 0; i < n; ++i) {
                const uint32_t a = base + j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
                mesh.triangles.insert(mesh.triangles.end(), {a, b, c, a, c, d});
            }
    }
    return mesh;
}

TEST(HitTest, LargeMeshNearestFirstOfEqualsAndMovedPoints) {
    // Thousands of triangles: the back grid comes first, the front grid and
    // its copy later. Every hit is on the front grid's first copy.
    const uint32_t n = 24, perGrid = (n + 1) * (n + 1);
    DisplayMesh mesh = stackedGrids(n);
    BrushSettings settings;
    const int pixels[][2] = {{17, 4}, {235, 231}, {120, 125}, {5, 200}, {239, 1}};
    for (const auto& p : pixels) {
        const BrushHit hit = hitTest(OrthoView(), mesh, p[0], p[1], settings, SelectionWeightsView());
        ASSERT_TRUE(hit.hit) << p[0] << ", " << p[1];
        EXPECT_NEAR(hit.point.x, p[0] * 0.1f, 1e-4f);
        EXPECT_NEAR(hit.point.y, p[1] * 0.1f, 1e-4f);
        EXPECT_EQ(hit.point.z, 0.0f);
        for (uint32_t v : hit.triangle) {
            EXPECT_GE(v, perGrid) << p[0] << ", " << p[1];
            EXPECT_LT(v, 2 * perGrid) << p[0] << ", " << p[1];
        }
    }
    EXPECT_FALSE(hitTest(OrthoView(), mesh, 300, 10, settings, SelectionWeightsView()).hit);

    // Points moved in place (30 along x) and the change announced: the hit
    // follows them.
    for (size_t i = 0; i < mesh.points.size(); i += 3)
        mesh.points[i] += 30.0f;
    mesh.changed();
    EXPECT_FALSE(hitTest(OrthoView(), mesh, 17, 4, settings, SelectionWeightsView()).hit);
    const BrushHit moved = hitTest(OrthoView(), mesh, 317, 4, settings, SelectionWeightsView());
    ASSERT_TRUE(moved.hit);
    EXPECT_NEAR(moved.point.x, 31.7f, 1e-4f);
    EXPECT_EQ(moved.point.z, 0.0f);
    EXPECT_GE(moved.triangle[0], perGrid);
    EXPECT_LT(moved.triangle[0], 2 * perGrid);
}

TEST(ScreenProjection, ReachesEveryPlaneInsideTheCone) {
    const DisplayMesh mesh = twoPlanes();
    StampRequest request;
    request.projectionMode = kProjectScreen;
    struct {
        int radiusPixels;
        std::set<uint32_t> reached;
    } cases[] = {
        {6, {4, 13}},                              // centre vertex of each grid
        {12, {1, 3, 4, 5, 7, 10, 12, 13, 14, 16}}, // and their four direct neighbours
        {0, {}},                                   // a cone of no radius reaches nothing
    };
    for (const auto& c : cases) {
        BrushStroke stroke = freshStroke(18);
        request.cone = brushCone(OrthoView(), 10, 10, c.radiusPixels);
        collectStamp(stroke, mesh.points.data(), mesh.pointCount(), request, SelectionWeightsView());
        EXPECT_EQ(members(stroke.affected), c.reached) << c.radiusPixels;
        for (uint32_t v : c.reached)
            EXPECT_EQ(stroke.vertexBrushWeight[v], 1.0f); // solid
    }
    // Behind the far plane or with a degenerate cone: nothing.
    BrushStroke stroke = freshStroke(18);
    request.cone = brushCone(OrthoView(), 10, 10, 12);
    request.cone.segment = {0, 0, -11.0f}; // ends at z = -1, before the back grid
    collectStamp(stroke, mesh.points.data(), mesh.pointCount(), request, SelectionWeightsView());
    EXPECT_EQ(members(stroke.affected), (std::set<uint32_t>{1, 3, 4, 5, 7}));
    request.cone.segment = {0, 0, 0};
    collectStamp(stroke, mesh.points.data(), mesh.pointCount(), request, SelectionWeightsView());
    EXPECT_TRUE(stroke.affected.isEmpty());
}

namespace {

// Piece P: chain 0 - 1 - 2 - 3 where 2 lies far away and 3 comes back close
// to the brush. Piece Q: chain 4 - 5, 0.1 beside P, not connected to it.
struct GapMesh {
    std::vector<float> points = {0, 0, 0, 0.5f, 0, 0, 3, 0, 0, 0.9f, 0.05f, 0, 0, 0.1f, 0, 0.5f, 0.1f, 0};
    std::vector<uint32_t> edges = {0, 1, 1, 2, 2, 3, 4, 5};
    MeshNeighbourTable table;
    GapMesh() { buildNeighbourTable(table, 6, points.data(), edges.data(), 4); }
};

StampRequest surfaceAt(uint32_t start, const GapMesh& mesh) {
    StampRequest request;
    request.projectionMode = kProjectSurface;
    request.startVertices = {start};
    request.centre = {mesh.points[3 * start], mesh.points[3 * start + 1], mesh.points[3 * start + 2]};
    return request;
}

} // namespace

TEST(SurfaceProjection, FloodsConnectedVerticesInsideTheSphereOnly) {
    GapMesh mesh;
    BrushStroke stroke = freshStroke(6);
    stroke.neighbours = &mesh.table;
    stroke.settings.surfaceRadius = 1.0;
    stroke.settings.brushShape = kBrushSoft;
    collectStamp(stroke, mesh.points.data(), 6, surfaceAt(1, mesh), SelectionWeightsView());
    // 3 and the other piece lie inside the sphere but are not reached.
    EXPECT_EQ(members(stroke.affected), (std::set<uint32_t>{0, 1}));
    EXPECT_FLOAT_EQ(stroke.vertexBrushWeight[1], 1.0f);
    EXPECT_NEAR(stroke.vertexBrushWeight[0], 0.5f, 1e-6f); // soft at x = 0.5
    for (uint32_t v : {2u, 3u, 4u, 5u})
        EXPECT_EQ(stroke.vertexBrushWeight[v], 0.0f) << v;
    EXPECT_EQ(stroke.vertexIntensity[1], stroke.settings.intensity);

    // From the other piece only that piece is reached.
    collectStamp(stroke, mesh.points.data(), 6, surfaceAt(5, mesh), SelectionWeightsView());
    EXPECT_EQ(members(stroke.affected), (std::set<uint32_t>{4, 5}));

    // Start vertices beyond the mesh are ignored.
    StampRequest outside = surfaceAt(1, mesh);
    outside.startVertices = {99};
    collectStamp(stroke, mesh.points.data(), 6, outside, SelectionWeightsView());
    EXPECT_TRUE(stroke.affected.isEmpty());
}

TEST(SurfaceProjection, MaximaOfTheStrokeAndWhoJoinsAStamp) {
    GapMesh mesh;
    for (int32_t mode : {kPaintReplace, kPaintSmooth}) {
        BrushStroke stroke = freshStroke(6, mode);
        stroke.neighbours = &mesh.table;
        BrushSettings strong = stroke.settings, weak = stroke.settings;
        strong.brushShape = weak.brushShape = kBrushSolid;
        strong.strength = 0.8f;
        weak.strength = 0.3f;
        collectStamp(stroke, mesh.points.data(), 6, surfaceAt(1, mesh), SelectionWeightsView(), strong);
        EXPECT_EQ(members(stroke.affected), (std::set<uint32_t>{0, 1}));
        collectStamp(stroke, mesh.points.data(), 6, surfaceAt(1, mesh), SelectionWeightsView(), weak);
        // Moving away never lowers a maximum; only a smoothing stroke repaints
        // vertices whose maxima did not grow.
        EXPECT_FLOAT_EQ(stroke.vertexBrushWeight[1], 0.8f);
        EXPECT_EQ(stroke.affected.isEmpty(), mode == kPaintReplace) << mode;
    }
}

TEST(SurfaceProjection, SelectionWeightsScaleTheBrush) {
    GapMesh mesh;
    BrushStroke stroke = freshStroke(6);
    stroke.neighbours = &mesh.table;
    stroke.settings.surfaceRadius = 1.0;
    const std::vector<float> selection = {0.0f, 0.5f, 1, 1, 1, 1};
    collectStamp(stroke, mesh.points.data(), 6, surfaceAt(1, mesh), SelectionWeightsView(selection));
    EXPECT_EQ(members(stroke.affected), (std::set<uint32_t>{1}));
    EXPECT_FLOAT_EQ(stroke.vertexBrushWeight[1], 0.5f);
    EXPECT_EQ(stroke.vertexBrushWeight[0], 0.0f);
}
