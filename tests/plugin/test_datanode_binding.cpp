// The layer-data node as a scene object: its attributes, reaching a mesh's
// manager through the skinCluster's data node, and binding that manager on
// first use.
#include "test_datanode_scene.h"

#include "engine/exceptions.h"
#include "engine/skin_layer_manager.h"
#include "geom/mesh_node.h"
#include "geom/primitives.h"
#include "host/skin_cluster_access.h"

#include <maya/MFnAttribute.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace velane;
using datanodetest::attachDataNode;
using datanodetest::userNode;
using skintest::SkinnedMesh;

namespace {

// Each test starts from a reset scene, while the plug-in that registers the node is loaded once
// for the whole suite.
class DataNodeBinding : public ::testing::Test {
protected:
    static void SetUpTestSuite() { datanodetest::loadTestPlugin(); }
    void SetUp() override { mh::Scene::get().reset(); }

    // Returns the StatusException message from manager(). It returns empty when nothing is thrown,
    // which includes the case where manager() leaves itself unbound.
    static std::string bindingError(vlSkinLayerDataNode& node) {
        try {
            node.manager();
        } catch (const StatusException& e) {
            return e.what();
        }
        return "";
    }
};

} // namespace

TEST_F(DataNodeBinding, AttributesAreCreatedInOrderWithTheirFlags) {
    MObject node = datanodetest::createDataNode("VelaneData_test");
    MFnDependencyNode fn(node);
    EXPECT_EQ(fn.typeName(), MString("vln2SkinLayerData"));
    // The type name and id the test plug-in registers the node with.
    EXPECT_EQ(fn.typeId().id(), 1137284u);

    // Flags the node sets; -1 where it leaves the host's default.
    struct Expected {
        const char* name;
        const char* shortName;
        int storable, connectable, writable, internal;
    };
    // Flag columns: 1 must be set, 0 must be clear, -1 is left unchecked.
    const std::vector<Expected> expected = {
        {"layerData", "ld", 1, 0, -1, 1},           {"influenceMappingOptions", "imo", 1, 0, -1, -1},
        {"skinCluster", "sc", -1, 1, -1, -1},       {"mirrorMesh", "mm", 0, 1, 1, -1},
        {"fakeOutput", "fakeOutput", 0, -1, 0, -1},
    };
    // Our attributes follow the base node's, in creation order.
    std::vector<std::string> own;
    // Walks every attribute, the base node's included, and keeps ours in the order the node lists
    // them.
    for (unsigned i = 0; i < fn.attributeCount(); ++i) {
        MFnAttribute a(fn.attribute(i));
        for (const Expected& e : expected)
            if (a.name() == MString(e.name))
                own.push_back(e.name);
    }
    ASSERT_EQ(own, (std::vector<std::string>{"layerData", "influenceMappingOptions", "skinCluster", "mirrorMesh",
                                             "fakeOutput"}));
    // A wanted value of -1 skips the check for that flag.
    auto expectFlag = [](int wanted, bool actual, const char* name, const char* flag) {
        if (wanted >= 0) {
            EXPECT_EQ(actual, wanted == 1) << name << " " << flag;
        }
    };
    for (const Expected& e : expected) {
        MFnAttribute a(fn.attribute(e.name));
        EXPECT_EQ(a.shortName(), MString(e.shortName)) << e.name;
        expectFlag(e.storable, a.isStorable(), e.name, "storable");
        expectFlag(e.connectable, a.isConnectable(), e.name, "connectable");
        expectFlag(e.writable, a.isWritable(), e.name, "writable");
        expectFlag(e.internal, a.isInternal(), e.name, "internal");
    }
    EXPECT_FALSE(MFnAttribute(vlSkinLayerDataNode::influenceMappingOptions).isKeyable());
    EXPECT_FALSE(MFnAttribute(vlSkinLayerDataNode::mirrorMesh).isCached());
    EXPECT_EQ(MPlug(node, vlSkinLayerDataNode::influenceMappingOptions).asString(), MString(""));

    // The node outlives the loss of its connections.
    vlSkinLayerDataNode* data = userNode(node);
    ASSERT_NE(data, nullptr);
    // Both flags let the node stay in the scene with no connections on either side.
    EXPECT_TRUE(data->existWithoutInConnections());
    EXPECT_TRUE(data->existWithoutOutConnections());
}

TEST_F(DataNodeBinding, ManagerForReachesTheDataNodeAndBindsItsManagerOnce) {
    SkinnedMesh skin = skintest::makeSkinnedPlane("plane", 2, 1, {0, 1});
    SkinnedMesh bare = skintest::makeSkinnedPlane("bare", 1, 1, {0});
    MObject nodeObject = attachDataNode(skin, "VelaneData_planeSkin");
    vlSkinLayerDataNode* node = userNode(nodeObject);
    ASSERT_NE(node, nullptr);
    EXPECT_FALSE(node->ownedManager().skinCluster); // nothing bound before the first access

    // The first lookup, from the transform, binds the manager to the cluster, its deformed shape
    // and its original input mesh.
    SkinLayerManager* manager = managerFor(skin.transform);
    ASSERT_EQ(manager, &node->ownedManager());
    // A 2 by 1 plane has 3 by 2 vertices, so 6.
    EXPECT_EQ(manager->vertexCount, 6u);
    EXPECT_TRUE(handleObject(manager->skinCluster) == skin.cluster);
    EXPECT_TRUE(handleObject(manager->selectionMesh) == skin.shape);
    EXPECT_TRUE(handleObject(manager->inputMesh) == skin.orig);

    // Every way in gives the same manager, without binding it again.
    const HostHandle boundCluster = manager->skinCluster;
    // Starting from the shape, the cluster or the transform must all return the same manager
    // without binding it again.
    for (const MObject& object : {skin.shape, skin.cluster, skin.transform}) {
        EXPECT_EQ(managerFor(object), manager);
        EXPECT_EQ(manager->skinCluster, boundCluster);
    }
    EXPECT_EQ(findDataNode(skin.cluster), node);

    EXPECT_EQ(managerFor(bare.transform), nullptr); // a skinCluster without a data node
    EXPECT_EQ(managerFor(skin.joints[0]), nullptr); // no skinCluster at all
    EXPECT_EQ(managerFor(MObject()), nullptr);
}

TEST_F(DataNodeBinding, TheFirstDataNodeOnTheMessagePlugWins) {
    SkinnedMesh skin = skintest::makeSkinnedPlane("plane", 1, 1, {0});
    // Another kind of node reading the message comes first and is passed over.
    MObject other = skintest::makeJoint("reader", 0.0);
    // Makes the joint the first destination of the cluster's message plug, ahead of both data
    // nodes.
    skintest::connect(skintest::plugOf(skin.cluster, "message"), skintest::plugOf(other, "message"));
    MObject first = attachDataNode(skin, "VelaneData_first");
    MObject second = attachDataNode(skin, "VelaneData_second");

    EXPECT_EQ(findDataNode(skin.cluster), userNode(first));
    EXPECT_EQ(managerFor(skin.shape), &userNode(first)->ownedManager());
    // Only the first data node gets bound; the second's manager is left without a skinCluster.
    EXPECT_FALSE(userNode(second)->ownedManager().skinCluster);

    // With the first one gone, the second one takes over.
    datanodetest::disconnect(skintest::plugOf(skin.cluster, "message"), MPlug(first, vlSkinLayerDataNode::skinCluster));
    // Once the first node is disconnected, the lookup finds the second node and binds its manager.
    EXPECT_EQ(managerFor(skin.shape), &userNode(second)->ownedManager());
}

TEST_F(DataNodeBinding, ANodeWithoutItsSkinClusterFailsUnlessAlreadyBound) {
    MObject loose = datanodetest::createDataNode("VelaneData_loose");
    // A node with nothing on its skinCluster input throws when its manager is asked for.
    EXPECT_EQ(bindingError(*userNode(loose)), "find skincluster from dataNode: failed");

    SkinnedMesh skin = skintest::makeSkinnedPlane("plane", 1, 1, {0});
    MObject bound = attachDataNode(skin, "VelaneData_bound");
    // Bound here while still connected, before the connection is cut.
    SkinLayerManager& manager = userNode(bound)->manager();
    ASSERT_TRUE(manager.skinCluster);
    datanodetest::disconnect(skintest::plugOf(skin.cluster, "message"), MPlug(bound, vlSkinLayerDataNode::skinCluster));
    // Once bound, losing the connection raises no error and keeps the same manager, still with the
    // plane's 4 vertices.
    EXPECT_EQ(bindingError(*userNode(bound)), "");
    EXPECT_EQ(&userNode(bound)->manager(), &manager);
    EXPECT_EQ(manager.vertexCount, 4u);
}

TEST_F(DataNodeBinding, OnlyASkinClusterWithASingleMeshOutputBinds) {
    SkinnedMesh skin = skintest::makeSkinnedPlane("plane", 1, 1, {0});
    MObject nodeObject = attachDataNode(skin, "VelaneData_planeSkin");
    vlSkinLayerDataNode& node = *userNode(nodeObject);

    // The skinCluster also deforms a second mesh: the manager stays unbound.
    mh::NodePtr otherTransform;
    mh::NodePtr other = mh::createMeshObject("other", mh::makePolyPlane(1.0, 1.0, 3, 3), &otherTransform);
    // Logical index 1 gives the cluster a second mesh output.
    MPlug secondOutput = skintest::plugOf(skin.cluster, "outputGeometry").elementByLogicalIndex(1);
    skintest::connect(secondOutput, skintest::plugOf(mh::toMObject(other), "inMesh"));
    // No exception, but nothing is bound: the handles are empty and the vertex count is 0.
    EXPECT_EQ(bindingError(node), "");
    EXPECT_FALSE(node.manager().skinCluster);
    EXPECT_FALSE(node.manager().selectionMesh);
    EXPECT_EQ(node.manager().vertexCount, 0u);

    // The next access tries again and binds once the second mesh is gone.
    datanodetest::disconnect(secondOutput, skintest::plugOf(mh::toMObject(other), "inMesh"));
    // The failed try cached nothing, so this access binds normally with the plane's 4 vertices.
    EXPECT_TRUE(handleObject(node.manager().skinCluster) == skin.cluster);
    EXPECT_EQ(node.manager().vertexCount, 4u);

    // A node fed by something that is not a skinCluster stays unbound too.
    MObject foreign = datanodetest::createDataNode("VelaneData_foreign");
    // A joint's message feeds the node, so the source is not a skinCluster.
    skintest::connect(skintest::plugOf(skin.joints[0], "message"), MPlug(foreign, vlSkinLayerDataNode::skinCluster));
    EXPECT_EQ(bindingError(*userNode(foreign)), "");
    EXPECT_FALSE(userNode(foreign)->manager().skinCluster);
}
