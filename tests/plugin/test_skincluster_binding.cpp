// A layer manager bound to a skinned mesh through the plug-in's host binding:
// binding, write modes, write-back of layer edits, adjacency and the thread-pool
// runner.
#include "test_skincluster_scene.h"

#include "deform/skin_cluster.h"
#include "engine/layer.h"
#include "engine/skin_layer_manager.h"
#include "engine/update_lock.h"
#include "engine/vertex_set.h"
#include "host/maya_host_binding.h"
#include "host/skin_cluster_access.h"

#include <maya/MThreadPool.h>

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using namespace velane;
using skintest::SkinnedMesh;

namespace {

// Every test runs against the process-wide scene singleton and the shared thread pool. The suite
// hooks start the pool once and release it once. SetUp wipes the nodes, messages and write log
// left by the previous test.
class SkinBinding : public ::testing::Test {
protected:
    static void SetUpTestSuite() { MThreadPool::init(); }
    static void TearDownTestSuite() { MThreadPool::release(); }
    void SetUp() override {
        // Without this reset, nodes created by earlier tests, such as another "plane", would still
        // exist in the scene.
        mh::Scene::get().reset();
        mh::Scene::get().clearMessages();
        // setWeightsCalls reads this log, so clearing it here keeps each test's call count limited
        // to its own writes.
        mh::clearSkinWriteLog();
    }

    // Binds as the data node does: output mesh as selection mesh, then the skinCluster.
    static void bind(SkinLayerManager& m, const SkinnedMesh& skin) {
        // Although the visible shape is passed here, BindingReadsTheInputMeshAndRefusesANonMesh
        // shows that m.inputMesh ends up as the cluster's Orig shape.
        m.setSelectionMesh(mayaHandle(skin.shape));
        m.setSkinCluster(mayaHandle(skin.cluster));
    }

    // A "paint" of one vertex: the layer's row for v becomes `values` (influence -> weight).
    static void paint(SkinLayerManager& m, Layer* layer, uint32_t v, const std::vector<std::pair<int, float>>& values) {
        // The tests read the skinCluster's weights right after paint returns, which is when this
        // lock has gone out of scope.
        UpdateLock lock(m);
        float* row = nullptr;
        // All columns are created before the row pointer is taken, so the pointer is never held
        // across an ensureColumn call.
        for (const auto& iv : values)
            layer->weights.ensureColumn(iv.first);
        row = layer->weights.row(v);
        // The whole row is cleared so that influences missing from `values` end at 0. For example,
        // painting vertex 4 with {{2, 1}} leaves influence 0's column at 0.
        for (uint32_t c = 0; c < layer->weights.columns; ++c)
            row[c] = 0.0f;
        for (const auto& iv : values)
            row[layer->weights.columnOf(iv.first)] = iv.second;
        // Only vertex v is marked dirty, and only with kChangeWeights.
        m.markDirty(layer, VertexSet::list({v}, kChangeWeights));
    }
};

// Only SetWeights entries are kept. AnInfluenceWithoutAJointSwitchesToPlugWrites relies on this
// list staying empty when writes go through plugs.
std::vector<mh::SkinWriteCall> setWeightsCalls() {
    std::vector<mh::SkinWriteCall> out;
    for (const mh::SkinWriteCall& c : mh::skinWriteLog())
        if (c.kind == mh::SkinWriteCall::SetWeights)
            out.push_back(c);
    return out;
}

} // namespace

TEST_F(SkinBinding, LayerEditsOfABoundManagerReachTheSkinCluster) {
    // 3 x 3 plane, influences 0, 2, 5; every vertex starts fully on influence 0.
    SkinnedMesh skin = skintest::makeSkinnedPlane("plane", 2, 2, {0, 2, 5});
    for (unsigned v = 0; v < 9; ++v)
        skintest::setWeight(skin, v, 0, 1.0);

    SkinLayerManager m(&mayaHostBinding(), &threadPoolRunner());
    bind(m, skin);
    EXPECT_EQ(m.vertexCount, 9u);
    // Influences 0, 2 and 5 each have a joint, so the manager stays out of skinCluster write mode.
    // The next test shows the opposite case.
    EXPECT_FALSE(m.updateTracker.skinClusterWriteMode); // every influence is a joint

    Layer* base = m.createLayer();
    {
        UpdateLock lock(m);
        // fillFirstLayer copies the cluster's current weights into the layer, which is why vertex
        // 4 reads 1 on influence 0 below.
        ASSERT_TRUE(m.fillFirstLayer(base, false));
        base->setParent(m.root, -1);
    }
    EXPECT_FLOAT_EQ(base->weights.value(4, 0), 1.0f);
    // The write log is cleared after the fill, so only writes caused by paint are counted.
    mh::clearSkinWriteLog();

    // Vertex 4 moves from influence 0 to influence 2: influences 0 (had a weight)
    // and 2 (has one now) are written, 5 (never weighted there) is not.
    paint(m, base, 4, {{2, 1.0f}});
    std::vector<mh::SkinWriteCall> calls = setWeightsCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].vertices, (std::vector<int>{4}));
    // These are positions in the influence list, not logical indices. Logical 0 is position 0 and
    // logical 2 is position 1, while logical 5 (position 2) is left out.
    EXPECT_EQ(std::set<int>(calls[0].influences.begin(), calls[0].influences.end()), (std::set<int>{0, 1}));
    EXPECT_EQ(skintest::weight(skin, 4, 0), 0.0);
    EXPECT_NEAR(skintest::weight(skin, 4, 2), 1.0, 1e-6);
    // Vertex 3 was not painted and keeps its weight.
    EXPECT_NEAR(skintest::weight(skin, 3, 0), 1.0, 1e-6);

    // A half-opacity top layer on influence 5 at vertex 4.
    Layer* top = m.createLayer();
    {
        UpdateLock lock(m);
        top->setParent(m.root, -1);
        top->setOpacity(0.5f);
    }
    paint(m, top, 4, {{5, 1.0f}});
    // With opacity 0.5 and full weight on 5, the top layer takes half of vertex 4. Influence 2
    // keeps 1 × (1 − 0.5) = 0.5 and influence 5 gets 0.5.
    EXPECT_NEAR(skintest::weight(skin, 4, 2), 0.5, 1e-6);
    EXPECT_NEAR(skintest::weight(skin, 4, 5), 0.5, 1e-6);
}

TEST_F(SkinBinding, AnInfluenceWithoutAJointSwitchesToPlugWrites) {
    // Logical index 3 receives a matrix element but no joint, which is what makes
    // updateTracker.skinClusterWriteMode true.
    SkinnedMesh skin = skintest::makeSkinnedPlane("plane", 2, 2, {0, 3}, {3});
    for (unsigned v = 0; v < 9; ++v)
        skintest::setWeight(skin, v, 0, 1.0);

    SkinLayerManager m(&mayaHostBinding(), &threadPoolRunner());
    bind(m, skin);
    EXPECT_TRUE(m.updateTracker.skinClusterWriteMode);

    Layer* layer = m.createLayer();
    {
        UpdateLock lock(m);
        m.fillFirstLayer(layer, false);
        layer->setParent(m.root, -1);
    }
    paint(m, layer, 7, {{0, 0.25f}, {3, 0.75f}});
    EXPECT_TRUE(setWeightsCalls().empty());
    EXPECT_NEAR(skintest::weight(skin, 7, 0), 0.25, 1e-6);
    EXPECT_NEAR(skintest::weight(skin, 7, 3), 0.75, 1e-6);
    // Vertex 6 was not painted and still holds its starting weight of 1.
    EXPECT_NEAR(skintest::weight(skin, 6, 0), 1.0, 1e-6);
}

TEST_F(SkinBinding, BlendedSkinningFollowsTheSkinningMethod) {
    SkinnedMesh skin = skintest::makeSkinnedPlane("plane", 1, 1, {0});
    SkinLayerManager m(&mayaHostBinding(), &threadPoolRunner());
    EXPECT_FALSE(m.isWeightBlended()); // unbound
    bind(m, skin);
    // Only skinningMethod 2 counts as weight-blended, and the value is read from the plug on each
    // call.
    for (int method : {0, 1, 2}) {
        skintest::plugOf(skin.cluster, "skinningMethod").setInt(method);
        EXPECT_EQ(m.isWeightBlended(), method == 2) << method;
    }
}

TEST_F(SkinBinding, BindingReadsTheInputMeshAndRefusesANonMesh) {
    SkinnedMesh skin = skintest::makeSkinnedPlane("plane", 3, 1, {0});
    SkinLayerManager m(&mayaHostBinding(), &threadPoolRunner());
    bind(m, skin);
    // A 3 × 1 plane has (3 + 1) × (1 + 1) = 8 vertices.
    EXPECT_EQ(m.vertexCount, 8u);
    EXPECT_TRUE(handleObject(m.inputMesh) == skin.orig);

    try {
        // A joint cannot be read as a mesh, so setInputMesh throws StatusException and vertexCount
        // stays at 8.
        m.setInputMesh(mayaHandle(skin.joints[0]));
        FAIL() << "a joint was taken as a mesh";
    } catch (const StatusException& e) {
        EXPECT_STREQ(e.what(), "could not read mesh for SkinLayerManager::setInputMesh");
    }
    EXPECT_EQ(m.vertexCount, 8u);
}

TEST_F(SkinBinding, AdjacencyUsesWorldPointsAndConnectedVertices) {
    // 3 x 3 plane of width 2 (vertex spacing 1), moved up by 5.
    SkinnedMesh skin = skintest::makeSkinnedPlane("plane", 2, 2, {0});
    // Moving the transform up by 5 gives the points a world Y of 5, while the plane's own X range
    // of −1..1 stays the same.
    skintest::plugOf(skin.transform, "translateY").setDouble(5.0);
    SkinLayerManager m(&mayaHostBinding(), &threadPoolRunner());
    bind(m, skin);

    const MeshAdjacency& a = m.meshAdjacency();
    ASSERT_EQ(a.points.size(), 9u);
    EXPECT_DOUBLE_EQ(a.points[0][1], 5.0);
    EXPECT_DOUBLE_EQ(a.points[0][0], -1.0);

    // The centre vertex has four edge-connected neighbours and no diagonals, each weighted 1/4.
    // Corner vertex 0 has only vertices 1 and 3.
    const VertexNeighbours& centre = m.adjacency(4);
    EXPECT_EQ(std::set<uint32_t>(centre.vertices.begin(), centre.vertices.end()), (std::set<uint32_t>{1, 3, 5, 7}));
    for (float w : centre.weights)
        EXPECT_NEAR(w, 0.25f, 1e-6f);
    const VertexNeighbours& corner = m.adjacency(0);
    EXPECT_EQ(std::set<uint32_t>(corner.vertices.begin(), corner.vertices.end()), (std::set<uint32_t>{1, 3}));
}

TEST_F(SkinBinding, ThreadPoolRunnerRunsEveryTaskAndRethrows) {
    ThreadPoolRunner& runner = threadPoolRunner();
    // The counters are atomic because tasks may run at the same time on pool threads. A count of
    // exactly 1 shows that each index ran once.
    std::vector<std::atomic<int>> hits(32);
    runner.run(32, [&](uint32_t task) { hits[task].fetch_add(1); });
    for (uint32_t i = 0; i < hits.size(); ++i)
        EXPECT_EQ(hits[i].load(), 1) << i;

    // An exception thrown by any single task, here task 5, must come out of run itself.
    EXPECT_THROW(runner.run(8,
                            [](uint32_t task) {
                                if (task == 5)
                                    throw std::runtime_error("task failed");
                            }),
                 std::runtime_error);
}
