// MDGModifier and MDagModifier of the stand-in host: queued edits, doIt, undoIt and redo.
#include <gtest/gtest.h>

#include "core/scene.h"

#include <maya/MDGModifier.h>
#include <maya/MDagModifier.h>
#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MPlug.h>

namespace {

class ModifierTest : public ::testing::Test {
protected:
    void SetUp() override { mh::Scene::get().reset(); }
};

// The modifier queues a create, a rename, a connect and a plug write. doIt applies them in that
// order, and undoIt reverts them in reverse.
TEST_F(ModifierTest, ModifierAppliesInOrderAndUndoesInReverse) {
    mh::Scene& s = mh::Scene::get();
    MObject info = MFnDependencyNode().create("network", "src");
    MDGModifier mod;
    // The handle exists at once, but the node joins the scene only on doIt; the same handle stays
    // usable across undo and redo.
    MObject n = mod.createNode("network");
    ASSERT_FALSE(n.isNull());
    ASSERT_TRUE(mod.renameNode(n, "VelaneData_skin1"));
    ASSERT_TRUE(
        mod.connect(info, MFnDependencyNode(info).attribute("message"), n, MFnDependencyNode(n).attribute("message")));
    MPlug caching = MFnDependencyNode(info).findPlug("caching", true);
    ASSERT_TRUE(mod.newPlugValueBool(caching, true));
    // Nothing happens before doIt.
    EXPECT_EQ(nullptr, s.findNode("VelaneData_skin1"));
    EXPECT_FALSE(caching.asBool());

    ASSERT_TRUE(mod.doIt());
    EXPECT_NE(nullptr, s.findNode("VelaneData_skin1"));
    EXPECT_TRUE(MFnDependencyNode(n).findPlug("message", true).isDestination());
    EXPECT_TRUE(caching.asBool());

    // Undo puts back the plug's old value, removes the connection and removes the new node.
    ASSERT_TRUE(mod.undoIt());
    EXPECT_EQ(nullptr, s.findNode("VelaneData_skin1"));
    EXPECT_FALSE(caching.asBool());
    EXPECT_FALSE(MFnDependencyNode(info).findPlug("message", true).isConnected());

    // A second doIt after undoIt replays the queue, so the renamed node comes back under the same
    // handle.
    ASSERT_TRUE(mod.doIt()); // redo
    EXPECT_EQ(MString("VelaneData_skin1"), MFnDependencyNode(n).name());
    EXPECT_TRUE(caching.asBool());

    // Deleting restores connections on undo.
    MDGModifier del;
    del.deleteNode(n);
    ASSERT_TRUE(del.doIt());
    EXPECT_TRUE(n.isNull());
    // Undoing the delete brings back the node and its incoming message connection from info.
    ASSERT_TRUE(del.undoIt());
    EXPECT_FALSE(n.isNull());
    EXPECT_TRUE(MFnDependencyNode(n).findPlug("message", true).isDestination());
}

TEST_F(ModifierTest, DagModifierCreatesAndReparents) {
    MDagModifier mod;
    // The returned handle is the transform; its mesh child is created under it when doIt runs.
    MObject xf = mod.createNode("mesh");
    ASSERT_TRUE(xf.hasFn(MFn::kTransform)); // a parentless shape comes with its transform
    MObject grp = mod.createNode("transform");
    ASSERT_TRUE(mod.doIt());
    MFnDagNode fx(xf);
    ASSERT_EQ(1u, fx.childCount());
    EXPECT_TRUE(fx.child(0).hasFn(MFn::kMesh));

    MDagModifier re;
    // Reparenting puts the transform under grp, so the path to the mesh grows from 2 levels to 3.
    re.reparentNode(xf, grp);
    ASSERT_TRUE(re.doIt());
    MDagPath p;
    MDagPath::getAPathTo(fx.child(0), p);
    EXPECT_EQ(3u, p.length());
    ASSERT_TRUE(re.undoIt());
    MDagPath::getAPathTo(fx.child(0), p);
    EXPECT_EQ(2u, p.length());
    // Undoing the first modifier removes both nodes it created, and their handles become null.
    ASSERT_TRUE(mod.undoIt());
    EXPECT_TRUE(xf.isNull());
    EXPECT_TRUE(grp.isNull());
}

} // namespace
