// DAG of the stand-in host: paths, shapes below transforms, world matrices, transforms and joints,
// upstream graph walks.
#include <gtest/gtest.h>

#include "core/scene.h"

#include <maya/MDagPath.h>
#include <maya/MDataBlock.h>
#include <maya/MEulerRotation.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMatrixData.h>
#include <maya/MFnTransform.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MItDependencyGraph.h>
#include <maya/MPlug.h>
#include <maya/MPxNode.h>

#include <cmath>

namespace {

// A plain node passing mesh data through, standing in for a deformer in graph walks.
class PassNode : public MPxNode {
public:
    static MObject inGeo, outGeo;
    static MStatus initialize() {
        MFnTypedAttribute t;
        inGeo = t.create("inGeo", "ig", MFnData::kMesh);
        outGeo = t.create("outGeo", "og", MFnData::kMesh);
        addAttribute(inGeo);
        addAttribute(outGeo);
        return attributeAffects(inGeo, outGeo);
    }
};
MObject PassNode::inGeo, PassNode::outGeo;

class DagTest : public ::testing::Test {
protected:
    // Resets the shared scene before each test. The node type is registered only when the scene
    // does not already know it after the reset, so later SetUp calls do not register it a second
    // time.
    void SetUp() override {
        mh::Scene& s = mh::Scene::get();
        s.reset();
        if (!s.findType("passNode")) {
            ASSERT_TRUE(s.registerPluginNode(
                "passNode", MTypeId(0x7f002), [] { return static_cast<MPxNode*>(new PassNode); }, PassNode::initialize,
                MFn::kPluginDependNode, false, false, "", "test"));
        }
        // Builds the hierarchy grp > xf > {origShape, xfShape}. The creation order matters:
        // extendToShapeDirectlyBelow(0) must reach origShape and index 1 must reach xfShape.
        MFnDagNode fn;
        grp = fn.create("transform", "grp");
        xf = fn.create("transform", "xf", grp);
        orig = fn.create("mesh", "origShape", xf);
        shape = fn.create("mesh", "xfShape", xf);
        ASSERT_FALSE(shape.isNull());
        // Flags the first shape as intermediate, the way a deformer's original geometry sits
        // hidden next to the visible shape.
        MFnDagNode(orig).setIntermediateObject(true);
    }
    // Writes a three-component compound attribute such as translate, rotate or jointOrient through
    // its child plugs 0, 1 and 2. The angles are given in radians.
    static void setVec(const MObject& node, const char* attr, double x, double y, double z) {
        MPlug p = MFnDependencyNode(node).findPlug(attr, true);
        p.child(0).setDouble(x);
        p.child(1).setDouble(y);
        p.child(2).setDouble(z);
    }
    MObject grp, xf, orig, shape;
};

TEST_F(DagTest, PathWalksToShapesAndPops) {
    MDagPath p;
    ASSERT_TRUE(MDagPath::getAPathTo(shape, p));
    // The full path names every level from the world down, so its length is 3: grp, xf and
    // xfShape.
    EXPECT_EQ(MString("|grp|xf|xfShape"), p.fullPathName());
    EXPECT_EQ(MString("xfShape"), p.partialPathName());
    EXPECT_EQ(3u, p.length());
    EXPECT_TRUE(p.hasFn(MFn::kMesh));

    // Popping drops the shape and leaves |grp|xf, a path whose node is the transform.
    ASSERT_TRUE(p.pop());
    EXPECT_TRUE(p.node() == xf);
    EXPECT_EQ(MFn::kTransform, p.apiType());
    // A path to a transform has its shapes' functions.
    EXPECT_TRUE(p.hasFn(MFn::kShape));
    unsigned n = 0;
    // Both shapes count, including the intermediate one.
    ASSERT_TRUE(p.numberOfShapesDirectlyBelow(n));
    EXPECT_EQ(2u, n);
    MDagPath q = p;
    EXPECT_FALSE(q.extendToShape()); // two shapes: ambiguous
    ASSERT_TRUE(q.extendToShapeDirectlyBelow(0));
    EXPECT_TRUE(q.node() == orig);
    EXPECT_TRUE(MFnDagNode(q).isIntermediateObject());
    // Index 1 is xfShape because it was created after origShape.
    ASSERT_TRUE(p.extendToShapeDirectlyBelow(1));
    EXPECT_TRUE(p.node() == shape);
    EXPECT_FALSE(MFnDagNode(p).isIntermediateObject());
    EXPECT_FALSE(p.extendToShapeDirectlyBelow(0)); // shapes have no shapes below

    MDagPath top;
    MDagPath::getAPathTo(grp, top);
    EXPECT_EQ(MString("|grp"), top.fullPathName());
    // The path |grp| has only one level, so popping two levels fails.
    EXPECT_FALSE(top.pop(2));
    EXPECT_TRUE(top.push(xf));
    // After the previous push the path ends at xf, and grp is xf's parent, not one of its
    // children.
    EXPECT_FALSE(top.push(grp)); // not a child
    EXPECT_EQ(2u, top.length());
    EXPECT_TRUE(top.transform() == xf);

    // A transform with a single shape extends to it.
    MFnDagNode fn;
    // With no parent given, the host creates a transform named after the shape and hands that
    // transform back.
    MObject solo = fn.create("mesh", "soloShape");
    ASSERT_TRUE(solo.hasFn(MFn::kTransform)); // a shape created without parent returns its new transform
    MDagPath s;
    MDagPath::getAPathTo(solo, s);
    ASSERT_TRUE(s.extendToShape());
    EXPECT_EQ(MString("soloShape"), s.partialPathName());
}

TEST_F(DagTest, WorldMatricesFollowParents) {
    // Worked numbers: xf's local (0,2,0) is turned a quarter turn about z to (-2,0,0), then grp's
    // (1,0,0) is added, which gives world (-1,0,0).
    setVec(grp, "translate", 1.0, 0.0, 0.0);
    setVec(grp, "rotate", 0.0, 0.0, M_PI / 2);
    setVec(xf, "translate", 0.0, 2.0, 0.0);
    MDagPath p;
    MDagPath::getAPathTo(xf, p);
    MPoint w = MPoint::origin * p.inclusiveMatrix();
    EXPECT_TRUE(w.isEquivalent(MPoint(-1.0, 0.0, 0.0), 1e-9)) << w;
    // The exclusive matrix stops above xf, so it holds grp's placement alone and maps the origin
    // to grp's translation (1,0,0).
    EXPECT_TRUE((MPoint::origin * p.exclusiveMatrix()).isEquivalent(MPoint(1.0, 0.0, 0.0), 1e-9));
    EXPECT_TRUE((p.inclusiveMatrix() * p.inclusiveMatrixInverse()).isEquivalent(MMatrix::identity, 1e-9));

    // worldMatrix is an array attribute; element 0 holds the world matrix for the first instance.
    MPlug wm = MFnDependencyNode(xf).findPlug("worldMatrix", true).elementByLogicalIndex(0);
    EXPECT_TRUE(MFnMatrixData(wm.asMObject()).matrix().isEquivalent(p.inclusiveMatrix(), 1e-9));
    // Moving the parent updates the child's world matrix output (and the shape's, which has none of its own).
    setVec(grp, "translate", 10.0, 0.0, 0.0);
    MPoint moved = MPoint::origin * MFnMatrixData(wm.asMObject()).matrix();
    // The same local offset (-2,0,0) plus the new parent translation (10,0,0) gives (8,0,0).
    // Reading the plug again shows that the output was recomputed after the parent changed.
    EXPECT_TRUE(moved.isEquivalent(MPoint(8.0, 0.0, 0.0), 1e-9)) << moved;
    MPlug swm = MFnDependencyNode(shape).findPlug("worldMatrix", true).elementByLogicalIndex(0);
    EXPECT_TRUE((MPoint::origin * MFnMatrixData(swm.asMObject()).matrix()).isEquivalent(MPoint(8.0, 0.0, 0.0), 1e-9));

    MFnTransform t(xf);
    EXPECT_TRUE(t.getTranslation(MSpace::kWorld).isEquivalent(MVector(8.0, 0.0, 0.0), 1e-9));
    // Setting a world-space translation makes the host solve for the local value under the
    // parent's current matrix.
    ASSERT_TRUE(t.setTranslation(MVector(12.0, 0.0, 3.0), MSpace::kWorld));
    EXPECT_TRUE(t.getTranslation(MSpace::kWorld).isEquivalent(MVector(12.0, 0.0, 3.0), 1e-9));
    // In the parent's frame: undo its translation (10, 0, 0), then its quarter turn about z.
    EXPECT_TRUE(t.getTranslation(MSpace::kTransform).isEquivalent(MVector(0.0, -2.0, 3.0), 1e-9));
}

TEST_F(DagTest, JointAttributesAndOrient) {
    MFnDagNode fn;
    MObject j = fn.create("joint", "hip");
    ASSERT_TRUE(j.hasFn(MFn::kJoint));
    EXPECT_TRUE(j.hasFn(MFn::kTransform));
    EXPECT_TRUE(j.hasFn(MFn::kDagNode));
    MFnDependencyNode dn(j);
    // Each attribute is reached by its long and its short name. Each case puts the value back to 0
    // so that later cases still find the zero default, even when two names reach the same
    // attribute.
    struct Case {
        const char* attr;
        int value;
    } cases[] = {{"side", 2}, {"sd", 1}, {"type", 18}, {"typ", 3}};
    for (const Case& c : cases) {
        MPlug p = dn.findPlug(c.attr, true);
        EXPECT_EQ(0, p.asInt()) << c.attr;
        ASSERT_TRUE(p.setInt(c.value));
        EXPECT_EQ(c.value, p.asInt());
        p.setInt(0);
    }
    dn.findPlug("side", true).setInt(1);
    // The enum value 1 reads back as its field name.
    EXPECT_EQ(MString("Left"), dn.findPlug("side", true).asString());
    MPlug other = dn.findPlug("otherType", true);
    EXPECT_EQ(MString(""), other.asString());
    ASSERT_TRUE(other.setString("tail"));
    EXPECT_EQ(MString("tail"), other.asString());

    // jointOrient turns the joint a quarter turn about z while rotate stays at zero.
    setVec(j, "jointOrient", 0.0, 0.0, M_PI / 2);
    setVec(j, "translate", 0.0, 0.0, 1.0);
    MDagPath p;
    MDagPath::getAPathTo(j, p);
    // (1,0,0) turned a quarter turn about z becomes (0,1,0); the translation (0,0,1) is then
    // added, giving (0,1,1).
    EXPECT_TRUE((MPoint(1.0, 0.0, 0.0) * p.inclusiveMatrix()).isEquivalent(MPoint(0.0, 1.0, 1.0), 1e-9));
    MQuaternion q;
    // The reported rotation matches the orient alone, so the orient is folded into what
    // getRotation returns even though rotate is zero.
    MFnTransform(j).getRotation(q, MSpace::kTransform);
    EXPECT_TRUE(q.asMatrix().isEquivalent(MEulerRotation(0.0, 0.0, M_PI / 2).asMatrix(), 1e-9));
}

TEST_F(DagTest, UpstreamWalkFromPlugFindsFilteredNode) {
    MFnDependencyNode fn;
    MObject mid = fn.create("passNode", "deform1");
    mh::Scene& s = mh::Scene::get();
    MFnDependencyNode o(orig), sh(shape), m(mid);
    // Chain for the walk: origShape.outMesh feeds deform1.inGeo, and deform1.outGeo feeds
    // xfShape.inMesh.
    ASSERT_TRUE(s.connect(o.findPlug("outMesh", true).ref(), m.findPlug("inGeo", true).ref()));
    ASSERT_TRUE(s.connect(m.findPlug("outGeo", true).ref(), sh.findPlug("inMesh", true).ref()));

    MPlug inMesh = sh.findPlug("inMesh", true);
    // The walk starts at a plug, goes upstream depth first at plug level, and returns only plugin
    // dependency nodes.
    MItDependencyGraph it(inMesh, MFn::kPluginDependNode, MItDependencyGraph::kUpstream,
                          MItDependencyGraph::kDepthFirst, MItDependencyGraph::kPlugLevel);
    // With pruning off, the walk keeps going through nodes that fail the filter (the meshes)
    // instead of stopping at them; it just does not return them.
    it.disablePruningOnFilter();
    ASSERT_FALSE(it.isDone());
    EXPECT_TRUE(it.currentItem() == mid);
    // thisPlug is the plug on the current node through which the walk reached it, here the output
    // feeding the shape.
    EXPECT_TRUE(it.thisPlug() == m.findPlug("outGeo", true));
    it.next();
    // origShape is a mesh, not a plugin node, so deform1 is the only match.
    EXPECT_TRUE(it.isDone());

    // Without a filter the walk lists the root, then each node upstream in order.
    MObject root = shape;
    // kInvalid applies no filter, so the root itself comes first.
    MItDependencyGraph all(root, MFn::kInvalid, MItDependencyGraph::kUpstream);
    std::vector<std::string> names;
    for (; !all.isDone(); all.next())
        names.push_back(MFnDependencyNode(all.currentItem()).name().asChar());
    EXPECT_EQ((std::vector<std::string>{"xfShape", "deform1", "origShape"}), names);
    // Downstream from the original shape reaches the visible one.
    MObject start = orig;
    // The root origShape is a mesh and matches the filter, so one next() is needed to step past
    // it. With pruning off the walk passes through deform1 to reach xfShape.
    MItDependencyGraph down(start, MFn::kMesh, MItDependencyGraph::kDownstream);
    down.disablePruningOnFilter();
    down.next();
    ASSERT_FALSE(down.isDone());
    EXPECT_TRUE(down.currentItem() == shape);
}

TEST_F(DagTest, DeletingTransformTakesShapesAndConnections) {
    MFnDependencyNode fn;
    MObject mid = fn.create("passNode", "deform1");
    mh::Scene& s = mh::Scene::get();
    ASSERT_TRUE(s.connect(MFnDependencyNode(mid).findPlug("outGeo", true).ref(),
                          MFnDependencyNode(shape).findPlug("inMesh", true).ref()));
    MDagPath p;
    MDagPath::getAPathTo(shape, p);
    // Deleting the transform also deletes both shapes under it. Handles to them turn null, paths
    // through them become invalid, their connections are dropped and their names become free.
    ASSERT_TRUE(s.deleteNode(mh::nodeOf(xf)));
    EXPECT_TRUE(shape.isNull());
    EXPECT_TRUE(orig.isNull());
    EXPECT_FALSE(p.isValid());
    EXPECT_FALSE(MFnDependencyNode(mid).findPlug("outGeo", true).isConnected());
    EXPECT_EQ(0u, MFnDagNode(grp).childCount());
    EXPECT_EQ(nullptr, s.findNode("xfShape"));
}

} // namespace
