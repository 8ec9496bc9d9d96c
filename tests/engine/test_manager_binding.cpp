/*
 * Checks how a SkinLayerManager binds to host data and reacts to its settings, using FakeHost to
 * script mesh and skin-cluster answers and to record flushed writes. Each test uses the fixture's
 * manager, or a fresh one built from the same host and runner: mesh and cluster setters must fail
 * without partial changes, the write mode follows the influences' paths, and adjacency weights
 * come from neighbour distances. Later tests check that the first layer is filled from the
 * cluster's weights, that settings mark the whole mesh dirty, and which mirror changes trigger
 * effect recomputation. The recompute hook is a plain function, so calls are counted in a global
 * counter.
 */
#include "engine/skin_layer_manager.h"
#include "test_manager_fake_host.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace velane;
using velane_test::FakeHost;
using velane_test::FakeMesh;
using velane_test::FakeSkin;

namespace {

// Builds n points along the x axis, each connected to its previous and next vertex. For n = 3,
// vertex 1 has neighbours {0, 2} and each end has one neighbour.
std::shared_ptr<FakeMesh> lineMesh(uint32_t n) {
    auto mesh = std::make_shared<FakeMesh>();
    for (uint32_t v = 0; v < n; ++v) {
        mesh->points.push_back({{static_cast<double>(v), 0.0, 0.0}});
        std::vector<uint32_t> nb;
        if (v > 0)
            nb.push_back(v - 1);
        // The bound check keeps the last vertex from getting a neighbour past the end of the mesh.
        if (v + 1 < n)
            nb.push_back(v + 1);
        mesh->connected.push_back(nb);
    }
    return mesh;
}

// An influence with a path gets a non-null handle, and one without gets only a name. In the
// write-mode cases below, the manager is expected to pick plug mode exactly when some influence
// lacks a path.
InfluenceInfo influence(uint32_t index, bool withPath) {
    InfluenceInfo info;
    info.logicalIndex = index;
    if (withPath)
        info.path = std::make_shared<int>(0);
    else
        info.name = "disconnected";
    return info;
}

// The manager is declared after the runner and host, so both are constructed before their
// addresses are passed to it.
class ManagerTest : public ::testing::Test {
protected:
    SerialRunner serial;
    FakeHost host;
    SkinLayerManager m{&host, &serial};
};

} // namespace

TEST_F(ManagerTest, InputMeshSetsVertexCountOrFailsWithoutChanges) {
    auto mesh = lineMesh(5);
    m.setInputMesh(mesh);
    EXPECT_EQ(m.vertexCount, 5u);
    EXPECT_EQ(m.inputMesh, mesh);
    EXPECT_EQ(m.root->weights.rows, 5u);

    auto broken = lineMesh(9);
    // A non-zero status makes FakeHost return it from both meshVertexCount and meshTopology, so
    // the call must throw with code 7.
    broken->status = 7;
    try {
        m.setInputMesh(broken);
        FAIL() << "no error";
    } catch (const StatusException& e) {
        EXPECT_STREQ(e.what(), "could not read mesh for SkinLayerManager::setInputMesh");
        EXPECT_EQ(e.codeValue(), 7);
    }
    // A failed set must leave the vertex count, the mesh handle and the single root layer as they
    // were.
    EXPECT_EQ(m.vertexCount, 5u);
    EXPECT_EQ(m.inputMesh, mesh);
    EXPECT_EQ(m.layers.size(), 1u);
}

TEST_F(ManagerTest, SkinClusterBindingChoosesWriteMode) {
    struct Case {
        std::vector<bool> paths;
        bool plugMode;
    };
    // Each case lists a path flag per influence and the expected mode. {true, false} gives plug
    // mode because the second influence has no path, and the empty list leaves plug mode off.
    const std::vector<Case> cases = {{{true, true}, false}, {{true, false}, true}, {{false}, true}, {{}, false}};
    for (const Case& c : cases) {
        // A fresh manager per case lets the constructor's default of plug mode be checked before
        // every binding.
        SkinLayerManager mm{&host, &serial};
        auto skin = std::make_shared<FakeSkin>();
        skin->mesh = lineMesh(3);
        for (size_t i = 0; i < c.paths.size(); ++i)
            skin->influences.push_back(influence(static_cast<uint32_t>(i), c.paths[i]));
        EXPECT_TRUE(mm.updateTracker.skinClusterWriteMode); // "plug" at construction
        mm.setSkinCluster(skin);
        EXPECT_EQ(mm.updateTracker.skinClusterWriteMode, c.plugMode);
        EXPECT_EQ(mm.skinCluster, skin);
        EXPECT_EQ(mm.inputMesh, skin->mesh);
        EXPECT_EQ(mm.vertexCount, 3u);
    }

    auto unreadable = std::make_shared<FakeSkin>();
    // A non-zero inputStatus makes skinClusterInputMesh fail before any mesh is handed back.
    unreadable->inputStatus = 1;
    EXPECT_THROW(m.setSkinCluster(unreadable), StatusException);
    EXPECT_EQ(m.skinCluster, nullptr);
}

TEST_F(ManagerTest, WeightBlendedOnlyForSkinningMethodTwo) {
    EXPECT_FALSE(m.isWeightBlended());
    auto skin = std::make_shared<FakeSkin>();
    skin->mesh = lineMesh(2);
    m.setSkinCluster(skin);
    // The method is changed after binding and still takes effect, so isWeightBlended must ask the
    // host on every call rather than caching the value.
    for (int method : {0, 1, 2, 3}) {
        skin->skinningMethod = method;
        EXPECT_EQ(m.isWeightBlended(), method == 2) << method;
    }
}

// Vertex 0's neighbours are 2 at distance 3 and 1 at distance 1. Their inverse distances 1/3 and 1
// sum to 4/3, which normalises to 0.25 and 0.75. A vertex with a single neighbour gets weight 1.
TEST_F(ManagerTest, AdjacencyIsNormalisedInverseDistance) {
    auto mesh = std::make_shared<FakeMesh>();
    mesh->points = {{{0, 0, 0}}, {{1, 0, 0}}, {{0, 3, 0}}};
    mesh->connected = {{2, 1}, {0}, {0}};
    m.setInputMesh(mesh);
    const VertexNeighbours& n0 = m.adjacency(0);
    EXPECT_EQ(n0.vertices, (std::vector<uint32_t>{2, 1})); // host order kept
    ASSERT_EQ(n0.weights.size(), 2u);
    EXPECT_NEAR(n0.weights[0], 0.25, 1e-6);
    EXPECT_NEAR(n0.weights[1], 0.75, 1e-6);
    EXPECT_FLOAT_EQ(m.adjacency(1).weights[0], 1.0f);
    EXPECT_THROW(m.adjacency(3), std::out_of_range);

    // A new input mesh is described by a new adjacency.
    m.setInputMesh(lineMesh(4));
    // Setting a new mesh must drop the old adjacency, since vertex 3 did not exist in the
    // three-point mesh.
    EXPECT_EQ(m.adjacency(3).vertices, (std::vector<uint32_t>{2}));
    EXPECT_EQ(m.adjacency(1).vertices, (std::vector<uint32_t>{0, 2}));
}

TEST_F(ManagerTest, FirstLayerStartsFromTheSkinClustersWeights) {
    auto skin = std::make_shared<FakeSkin>();
    skin->mesh = lineMesh(3);
    skin->matrixIndices = {0, 4};
    // Vertex 1 is split 0.25 / 0.75 between logical influences 0 and 4, which is checked again
    // after the flush.
    skin->weights = {{0, 0, 1.0f}, {1, 0, 0.25f}, {1, 4, 0.75f}, {2, 4, 1.0f}};
    m.setSkinCluster(skin);

    Layer* forced = m.createLayer();
    // Called with true, fillFirstLayer returns false and leaves the layer without data.
    EXPECT_FALSE(m.fillFirstLayer(forced, true));
    EXPECT_FALSE(forced->weights.hasData());

    Layer* first = m.createLayer();
    EXPECT_TRUE(m.fillFirstLayer(first, false));
    // Once the layer is parented under the root, the flush composes it into the root and sends one
    // write through the host. That write lists the influences in the cluster's matrix index order.
    first->setParent(m.root, -1);
    m.flush();
    EXPECT_FLOAT_EQ(m.root->weights.value(1, 0), 0.25f);
    EXPECT_FLOAT_EQ(m.root->weights.value(1, 4), 0.75f);
    ASSERT_FALSE(host.weightsWrites.empty());
    EXPECT_EQ(host.weightsWrites.back().influences, (std::vector<uint32_t>{0, 4}));

    Layer* second = m.createLayer();
    EXPECT_FALSE(m.fillFirstLayer(second, false)); // the root has children now
}

TEST_F(ManagerTest, SettingsMarkTheWholeMeshWithoutFlushing) {
    m.setInputMesh(lineMesh(6));
    // This flush empties the dirty set first, so the counts below measure only what each setter
    // marks.
    m.flush();
    m.setInfluenceLimitPerVertex(3);
    EXPECT_EQ(m.influenceLimitPerVertex, 3u);
    EXPECT_EQ(m.updateTracker.dirty.count(), 6u);
    // A setting change marks all 6 vertices and the root layer, but it is not flushed until flush
    // is called.
    EXPECT_EQ(m.updateTracker.dirty.flags, 1u);
    EXPECT_TRUE(m.root->dirty);
    m.flush();
    m.setPruneFilterThreshold(0.1f);
    EXPECT_EQ(m.updateTracker.dirty.count(), 6u);
    EXPECT_FLOAT_EQ(m.pruneFilterThreshold, 0.1f);
}

namespace {
// The recompute hook is a plain function pointer taking only LayerEffects&, so the call count has
// to live in a global.
int g_recomputed = 0;
void countRecompute(LayerEffects&) { ++g_recomputed; }
} // namespace

TEST_F(ManagerTest, RecomputeMirrorEffectsCallsOnlyLayersWithAnEffect) {
    Layer* a = m.createLayer();
    Layer* b = m.createLayer();
    Layer* c = m.createLayer();
    for (Layer* l : {a, b, c})
        l->effects.recompute = &countRecompute;
    // Layer a mirrors weights, c mirrors dq and b mirrors nothing, so exactly two recomputes are
    // expected.
    a->effects.config.mirrorWeights = true;
    c->effects.config.mirrorDq = true;
    g_recomputed = 0;
    m.recomputeMirrorEffects();
    EXPECT_EQ(g_recomputed, 2);
}

TEST_F(ManagerTest, MirrorConfigurationChangesRecomputeEffects) {
    Layer* mirrored = m.createLayer();
    mirrored->effects.recompute = &countRecompute;
    mirrored->effects.config.mirrorMask = true;
    // Filling the mapping before each step makes a clear show up as an empty vector.
    auto fakeMapping = [&] { m.mirrorSettings.mirrorMapping.resize(4); };
    struct Step {
        const char* what;
        void (*change)(SkinLayerManager&);
        bool mappingCleared;
        int recomputes;
    };
    // The steps run in order on one manager. Setting axis 0 and mode 0 are expected to change
    // nothing, so those are the starting values. New axis and mode values clear the vertex mapping
    // and recompute once, while width and influence pairs recompute without clearing it.
    const std::vector<Step> steps = {
        {"same axis", [](SkinLayerManager& mm) { mm.setMirrorAxis(0); }, false, 0},
        {"new axis", [](SkinLayerManager& mm) { mm.setMirrorAxis(2); }, true, 1},
        {"same mode", [](SkinLayerManager& mm) { mm.setVertexTransferMode(0); }, false, 0},
        {"new mode", [](SkinLayerManager& mm) { mm.setVertexTransferMode(2); }, true, 1},
        {"width", [](SkinLayerManager& mm) { mm.setMirrorWidth(0.5); }, false, 1},
        {"pairs",
         [](SkinLayerManager& mm) {
             mm.setInfluencesMapping({{1, 2}, {2, 1}});
         },
         false, 1},
    };
    for (const Step& s : steps) {
        fakeMapping();
        g_recomputed = 0;
        s.change(m);
        EXPECT_EQ(m.mirrorSettings.mirrorMapping.empty(), s.mappingCleared) << s.what;
        EXPECT_EQ(g_recomputed, s.recomputes) << s.what;
    }
    EXPECT_EQ(m.mirrorSettings.axis, 2);
    EXPECT_EQ(m.mirrorSettings.vertexTransferMode, 2);
    EXPECT_DOUBLE_EQ(m.mirrorSettings.mirrorWidth, 0.5);
    ASSERT_EQ(m.mirrorSettings.influencesMapping.size(), 2u);
    // The second pair given, {2, 1}, is stored at index 1 with source 2.
    EXPECT_EQ(m.mirrorSettings.influencesMapping[1].source, 2);
}

TEST_F(ManagerTest, DefaultEffectRecomputeMarksTheLayerAndRunsACycle) {
    m.setInputMesh(lineMesh(4));
    Layer* l = m.createLayer();
    l->setParent(m.root, -1);
    int c = l->weights.ensureColumn(1);
    m.flush();
    // The row is edited directly, so no vertex or layer is marked dirty.
    l->weights.row(2)[c] = 1.0f; // changed without marking
    // The default hook must mark the layer and run an update cycle itself. The layer ends up clean
    // and the root shows the edited value.
    l->effects.callRecompute();
    EXPECT_FALSE(l->dirty);
    EXPECT_FLOAT_EQ(m.root->weights.value(2, 1), 1.0f);
}
