// Change records that reach the scene: attaching layer data to a skinCluster,
// and checking an influence against a bound skinCluster before setting it.

#include "test_changes_fixture.h"

#include "engine/exceptions.h"
#include "host/skin_cluster_access.h"

#include "core/scene.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MFnMessageAttribute.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPxNode.h>
#include <maya/MSelectionList.h>

using namespace SkinLayerChanges;
using namespace velane_test;

namespace {

// A stand-in for the layer data node: only its type id and its `skinCluster`
// input matter to the attach record.
class StandInDataNode : public MPxNode {
public:
    // The only attribute is the message input named skinCluster, which the attach record connects
    // to.
    static MStatus initialize() {
        MFnMessageAttribute message;
        MObject skinCluster = message.create("skinCluster", "sc");
        return addAttribute(skinCluster);
    }
};

void registerStandInDataNode() {
    // The static lambda registers the type once per process; if the type id is already known, that
    // registration is kept.
    static const bool done = [] {
        mh::Scene& scene = mh::Scene::get();
        if (scene.findType(MTypeId(kLayerDataNodeTypeId)))
            return true;
        return static_cast<bool>(scene.registerPluginNode(
            "vln2SkinLayerData", MTypeId(kLayerDataNodeTypeId),
            [] { return static_cast<MPxNode*>(new StandInDataNode); }, &StandInDataNode::initialize,
            MFn::kPluginDependNode, false, false, "", "changeRecordTests"));
    }();
    // ASSERT inside a void helper ends only this helper, not the test that calls it.
    ASSERT_TRUE(done);
}

// Returns a null MObject when the name does not resolve; the tests check this with isNull.
MObject nodeByName(const char* name) {
    MSelectionList list;
    MObject node;
    if (list.add(name) && list.getDependNode(0, node))
        return node;
    return MObject();
}

// A plane of 2 x 1 faces (6 vertices) bound to two joints as "skin".
MObject makeSkinnedPlane() {
    // Resetting the scene frees the names plane, j0, j1 and skin for this build.
    mh::Scene::get().reset();
    const MStatus status = MGlobal::executeCommand(
        "polyPlane -w 2 -h 1 -sx 2 -sy 1 -n plane; select -cl; joint -p -1 0 0 -n j0; select -cl;"
        " joint -p 1 0 0 -n j1; skinCluster -n skin j0 j1 plane;");
    EXPECT_TRUE(status) << status.errorString().asChar();
    return nodeByName("skin");
}

// The data nodes fed by the skinCluster's message plug.
std::vector<MObject> attachedDataNodes(const MObject& skinCluster) {
    MPlugArray destinations;
    // The skinCluster's message plug is the source; connectedTo collects the plugs it feeds.
    MFnDependencyNode(skinCluster).findPlug("message", true).connectedTo(destinations, false, true);
    std::vector<MObject> nodes;
    for (unsigned int i = 0; i < destinations.length(); ++i) {
        MObject node = destinations[i].node();
        MFnDependencyNode fn(node);
        // Counts only connections into the skinCluster attribute of a node of the layer data type.
        if (fn.typeId() == MTypeId(kLayerDataNodeTypeId) && destinations[i].attribute() == fn.attribute("skinCluster"))
            nodes.push_back(node);
    }
    return nodes;
}

// Attaching sets this attribute to 0, and undo restores the original 1.
int normalizeWeights(const MObject& skinCluster) {
    return MFnDependencyNode(skinCluster).findPlug("normalizeWeights", true).asInt();
}

TEST(AttachDataRecord, CreatesOneConnectedNamedNodeThroughAnyUndoAndRedo) {
    registerStandInDataNode();
    MObject skin = makeSkinnedPlane();
    ASSERT_FALSE(skin.isNull());
    ASSERT_EQ(normalizeWeights(skin), 1);

    // doIt runs once; each round checks the attached state, undoes it, and redoes it.
    AttachLayerData attach(skin);
    attach.doIt();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::vector<MObject> nodes = attachedDataNodes(skin);
        ASSERT_EQ(nodes.size(), 1u);
        // The node name is built from the skinCluster's name, skin, giving VelaneData_skin.
        EXPECT_STREQ(MFnDependencyNode(nodes[0]).name().asChar(), "VelaneData_skin");
        EXPECT_EQ(normalizeWeights(skin), 0);

        attach.undoIt();
        EXPECT_TRUE(attachedDataNodes(skin).empty());
        // Undo removes the node itself, not just its connection.
        EXPECT_TRUE(nodeByName("VelaneData_skin").isNull());
        EXPECT_EQ(normalizeWeights(skin), 1);
        attach.redoIt();
    }
}

TEST(SetLayerWeightsRecord, RefusesAnInfluenceTheSkinClusterDoesNotHave) {
    MObject skin = makeSkinnedPlane();
    ASSERT_FALSE(skin.isNull());
    TreeFixture f;
    // Six vertices to match the plane, with one value per vertex.
    f.manager->setVertexCount(6);
    const std::vector<double> values = {1.0, 0.5, 0.0, 1.0, 0.5, 0.0};

    struct Case {
        MObject cluster;
        int32_t influence;
        const char* message;   // null: accepted
        bool invalidParameter; // else the host's own failure code
    };
    // Influence 1 belongs to one of the plane's two joints and is accepted. Influence 5 is not
    // bound and fails with kInvalidParameter. Joint j0 is not a skinCluster, so reading it fails
    // with some other nonzero code.
    const std::vector<Case> cases = {
        {skin, 1, nullptr, false},
        {skin, 5, "Skin cluster does not have provided logical influence", true},
        {nodeByName("j0"), 0, "Failed to initialize skincluster data while checking logical influence index", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.influence);
        // Each case points the manager at a different node, and the influence is checked against
        // it.
        f.manager->skinCluster = velane::mayaHandle(c.cluster);
        const ManagerState before = capture(*f.manager);
        SetLayerWeights set(f.bottom, values, c.influence);
        f.prepare(set);
        if (!c.message) {
            set.doIt();
            // Vertex 1 takes values[1], 0.5.
            EXPECT_FLOAT_EQ(f.bottom->weights.value(1, c.influence), 0.5f);
            continue;
        }
        try {
            set.doIt();
            // Reached only if doIt accepted an influence it should refuse.
            ADD_FAILURE() << "accepted";
        } catch (const velane::StatusException& e) {
            EXPECT_STREQ(e.what(), c.message);
            if (c.invalidParameter)
                EXPECT_EQ(e.code(), velane::StatusCode::kInvalidParameter);
            else
                EXPECT_NE(e.code(), velane::StatusCode::kSuccess);
        }
        // A refused set leaves the whole manager state as it was.
        EXPECT_EQ(capture(*f.manager), before);
    }
}

} // namespace
