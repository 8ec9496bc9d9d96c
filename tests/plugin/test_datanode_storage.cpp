// The layer-data node's stored value and its dummy output: the layer stack
// travels through the `layerData` plug (and through a saved and reopened
// scene), and a changed mirror mesh drops the cached mirror vertex mapping.
#include "test_datanode_scene.h"

#include "engine/layer.h"
#include "engine/skin_layer_manager.h"
#include "engine/update_lock.h"
#include "engine/vertex_set.h"
#include "geom/mesh_node.h"
#include "geom/primitives.h"
#include "host/skin_cluster_access.h"
#include "cmd/runtime.h"
#include "scene/scene_io.h"

#include <maya/MFnMesh.h>
#include <maya/MFnPluginData.h>
#include <maya/MPoint.h>

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace velane;
using datanodetest::attachDataNode;
using datanodetest::userNode;
using skintest::SkinnedMesh;

namespace {

class DataNodeStorage : public ::testing::Test {
protected:
    static void SetUpTestSuite() { datanodetest::loadTestPlugin(); }
    void SetUp() override {
        mh::Scene::get().reset();
        mh::Scene::get().clearMessages();
    }
};

Layer* addLayer(SkinLayerManager& m, Layer* parent, const std::string& name) {
    Layer* layer = m.createLayer();
    layer->setName(name);
    layer->setParent(parent, -1);
    return layer;
}

// A base layer on influences 0 and 1, and a group holding a faded, disabled,
// masked layer on influence 1.
void buildStack(SkinLayerManager& m) {
    UpdateLock lock(m);
    const uint32_t n = m.vertexCount;
    Layer* base = addLayer(m, m.root, "Base");
    base->weights.ensureColumn(0);
    base->weights.ensureColumn(1);
    for (uint32_t v = 0; v < n; ++v) {
        const float w = static_cast<float>(v + 1) / static_cast<float>(n + 1);
        base->weights.row(v)[base->weights.columnOf(0)] = 1.0f - w;
        base->weights.row(v)[base->weights.columnOf(1)] = w;
    }
    Layer* group = addLayer(m, m.root, "Group \"A\"");
    Layer* arm = addLayer(m, group, "Arm");
    arm->setOpacity(0.5f);
    arm->setEnabled(false);
    arm->weights.ensureColumn(1);
    arm->mask.grow(n, 0.0f);
    for (uint32_t v = 0; v < n; ++v) {
        arm->weights.row(v)[arm->weights.columnOf(1)] = 1.0f;
        arm->mask[v] = v % 2 ? 0.25f : 1.0f;
    }
    m.markDirty(base, kChangeAll);
    m.markDirty(arm, kChangeAll);
}

// The layer tree below the root as text: names, flags, masks and the weights
// of leaf layers (a group's weights are its children's composition).
void describeLayer(const Layer& layer, std::ostringstream& out) {
    out << "[" << layer.name << " enabled=" << layer.enabled << " opacity=" << layer.opacity;
    if (layer.mask.exists()) {
        out << " mask=";
        for (uint32_t v = 0; v < layer.weights.rows; ++v)
            out << layer.mask[v] << ",";
    }
    for (int32_t influence : layer.children.empty() ? layer.weights.columnInfluences : std::vector<int32_t>()) {
        out << " w" << influence << "=";
        for (uint32_t v = 0; v < layer.weights.rows; ++v)
            out << layer.weights.value(v, influence) << ",";
    }
    for (const Layer* child : layer.children)
        describeLayer(*child, out);
    out << "]";
}

std::string describe(const SkinLayerManager& m) {
    std::ostringstream out;
    out << "vertices=" << m.vertexCount;
    for (const Layer* child : m.root->children)
        describeLayer(*child, out);
    return out.str();
}

std::vector<uint32_t> layerIds(const SkinLayerManager& m) {
    std::vector<uint32_t> ids;
    std::function<void(const Layer&)> walk = [&](const Layer& layer) {
        for (const Layer* child : layer.children) {
            ids.push_back(child->id);
            walk(*child);
        }
    };
    walk(*m.root);
    return ids;
}

SkinLayerData* dataOf(const MObject& value) {
    MFnPluginData fn(value);
    return dynamic_cast<SkinLayerData*>(fn.data());
}

} // namespace

TEST_F(DataNodeStorage, TheLayerStackTravelsThroughTheLayerDataPlug) {
    SkinnedMesh skin = skintest::makeSkinnedPlane("plane", 2, 1, {0, 1});
    MObject sourceNode = attachDataNode(skin, "VelaneData_planeSkin");
    SkinLayerManager* source = managerFor(skin.transform);
    ASSERT_NE(source, nullptr);
    buildStack(*source);
    const std::string expected = describe(*source);

    // Reading the plug hands out a value bound to the live manager; saving it
    // serialises that manager as it is.
    MObject saved = MPlug(sourceNode, vlSkinLayerDataNode::layerData).asMObject();
    SkinLayerData* savedData = dataOf(saved);
    ASSERT_NE(savedData, nullptr);
    EXPECT_EQ(savedData->manager(), source);
    std::ostringstream block;
    ASSERT_TRUE(savedData->writeBinary(block));

    // As a scene load does: a fresh value reads the bytes, then is set on a new node.
    MFnPluginData fn;
    MObject loaded = fn.create(SkinLayerData::id);
    SkinLayerData* loadedData = dataOf(loaded);
    ASSERT_NE(loadedData, nullptr);
    std::istringstream in(block.str());
    ASSERT_TRUE(loadedData->readBinary(in, static_cast<unsigned int>(block.str().size())));
    ASSERT_TRUE(loadedData->isPending());

    MObject targetNode = datanodetest::createDataNode("VelaneData_copy");
    ASSERT_TRUE(MPlug(targetNode, vlSkinLayerDataNode::layerData).setMObject(loaded));
    SkinLayerManager& target = userNode(targetNode)->ownedManager();
    EXPECT_FALSE(loadedData->isPending());
    EXPECT_EQ(loadedData->manager(), &target);
    EXPECT_EQ(describe(target), expected);
    EXPECT_EQ(layerIds(target), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_FALSE(target.skinCluster); // loading does not bind
    EXPECT_TRUE(mh::Scene::get().messages().empty());
}

TEST_F(DataNodeStorage, SavedScenesReopenWithTheirLayers) {
    for (mh::DataForm form : {mh::DataForm::Ascii, mh::DataForm::Binary}) {
        SCOPED_TRACE(form == mh::DataForm::Ascii ? "ascii" : "binary");
        mh::Scene::get().reset();
        SkinnedMesh skin = skintest::makeSkinnedPlane("plane", 2, 1, {0, 1});
        attachDataNode(skin, "VelaneData_planeSkin");
        SkinLayerManager* original = managerFor(skin.transform);
        ASSERT_NE(original, nullptr);
        buildStack(*original);
        const std::string expected = describe(*original);

        // Save, reopen, then save again right away and reopen once more: the
        // stack comes back the same both times.
        for (int round = 0; round < 2; ++round) {
            mh::SceneModel model;
            std::string error;
            ASSERT_TRUE(mh::captureScene(form, model, error)) << error;
            ASSERT_TRUE(mh::applyScene(model, error)) << error;

            mh::NodePtr node = mh::Scene::get().findNode("VelaneData_planeSkin");
            ASSERT_TRUE(node);
            SkinLayerManager& reopened = userNode(mh::toMObject(node))->ownedManager();
            EXPECT_EQ(describe(reopened), expected) << "round " << round;
            EXPECT_FALSE(reopened.skinCluster);
        }

        // The reopened node binds to the reopened mesh on first use.
        mh::NodePtr transform = mh::Scene::get().findNode("plane");
        ASSERT_TRUE(transform);
        SkinLayerManager* bound = managerFor(mh::toMObject(transform));
        ASSERT_NE(bound, nullptr);
        EXPECT_EQ(bound->vertexCount, 6u);
        EXPECT_TRUE(bound->skinCluster);
        EXPECT_EQ(describe(*bound), expected);
    }
}

TEST_F(DataNodeStorage, AChangedMirrorMeshDropsTheCachedMirrorMapping) {
    SkinnedMesh skin = skintest::makeSkinnedPlane("plane", 1, 1, {0});
    MObject nodeObject = attachDataNode(skin, "VelaneData_planeSkin");
    SkinLayerManager& manager = userNode(nodeObject)->manager();
    MPlug fakeOutput(nodeObject, vlSkinLayerDataNode::fakeOutput);
    MPlug mirrorMesh(nodeObject, vlSkinLayerDataNode::mirrorMesh);

    mh::NodePtr firstTransform, secondTransform;
    MObject first = mh::toMObject(mh::createMeshObject("mirrorA", mh::makePolyPlane(2.0, 2.0, 1, 1), &firstTransform));
    MObject second =
        mh::toMObject(mh::createMeshObject("mirrorB", mh::makePolyPlane(2.0, 2.0, 1, 1), &secondTransform));
    auto cacheMapping = [&] { manager.mirrorSettings.mirrorMapping.assign(4, Transfer::VertexTransferInfo()); };
    // What the mirror code does before using its mapping: read fakeOutput.
    auto mappingSurvivesRead = [&] {
        EXPECT_EQ(fakeOutput.asInt(), 0);
        return !manager.mirrorSettings.mirrorMapping.empty();
    };

    cacheMapping();
    EXPECT_TRUE(mappingSurvivesRead()); // nothing changed yet

    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"connect a mirror mesh", [&] { skintest::connect(skintest::plugOf(first, "outMesh"), mirrorMesh); }},
        {"move a vertex of the mirror mesh", [&] { ASSERT_TRUE(MFnMesh(first).setPoint(0, MPoint(-1.5, 0.0, 1.0))); }},
        {"reconnect to another mesh",
         [&] {
             datanodetest::disconnect(skintest::plugOf(first, "outMesh"), mirrorMesh);
             skintest::connect(skintest::plugOf(second, "outMesh"), mirrorMesh);
         }},
        {"disconnect the mirror mesh",
         [&] { datanodetest::disconnect(skintest::plugOf(second, "outMesh"), mirrorMesh); }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.first);
        cacheMapping();
        change.second();
        EXPECT_FALSE(mappingSurvivesRead());
        // Until the mesh changes again, the rebuilt mapping is kept.
        cacheMapping();
        EXPECT_TRUE(mappingSurvivesRead());
    }
}

// A value read from the plug outlives its node: once the node is gone, the
// value has no manager and saving it fails with a message instead of reading
// freed memory.
TEST_F(DataNodeStorage, AValueReadBeforeItsNodeIsDeletedFailsCleanly) {
    SkinnedMesh skin = skintest::makeSkinnedPlane("plane", 2, 1, {0, 1});
    MObject node = attachDataNode(skin, "VelaneData_planeSkin");
    buildStack(*managerFor(skin.transform));
    MObject value = MPlug(node, vlSkinLayerDataNode::layerData).asMObject();
    SkinLayerData* data = dataOf(value);
    ASSERT_NE(data, nullptr);
    ASSERT_NE(data->manager(), nullptr);
    node = MObject();

    ASSERT_TRUE(mh::executeMel("delete VelaneData_planeSkin", mh::MelOptions()).status);
    mh::UndoQueue::get().flush(); // the undo queue no longer keeps the node
    EXPECT_EQ(data->manager(), nullptr);
    std::ostringstream out;
    EXPECT_FALSE(data->writeBinary(out));
    ASSERT_FALSE(mh::Scene::get().messages().empty());
    EXPECT_NE(mh::Scene::get().messages().back().text.find("no layer manager to save"), std::string::npos);
}
