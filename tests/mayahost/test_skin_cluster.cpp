// The skinCluster node: binding, deformation of a known pose, weight access through MFnSkinCluster and plugs.
#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnSingleIndexedComponent.h>
#include <maya/MFnSkinCluster.h>
#include <maya/MFnTransform.h>
#include <maya/MDagPathArray.h>
#include <maya/MObjectArray.h>
#include <maya/MPlug.h>

#include "core/scene.h"
#include "deform/bind.h"
#include "deform/skin_cluster.h"
#include "geom/mesh_node.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// 90 degrees in radians, the turn given to j1 so a point at (1, 0, 0) goes to (0, 1, 0).
const double kHalfPi = 1.5707963267948966;

class SkinClusterTest : public ::testing::Test {
protected:
    // The scene is a shared singleton and the skin write log a shared record, so both are cleared
    // before every test; the log size checked later counts only that test's calls.
    void SetUp() override {
        mh::Scene::get().reset();
        mh::clearSkinWriteLog();
    }

    mh::NodePtr joint(const char* name, double tx, double ty, double tz) {
        mh::NodePtr j = mh::Scene::get().createNode("joint", name);
        MFnTransform(mh::toMObject(j)).setTranslation(MVector(tx, ty, tz), MSpace::kTransform);
        return j;
    }

    // Triangle mesh "tri" with vertices (1, 0, 0), (2, 0, 0), (0, 1, 0).
    mh::NodePtr triangle() {
        // One face of three vertices, indices 0, 1 and 2 into the nine coordinates.
        mh::MeshGeometry g;
        g.create({1, 0, 0, 2, 0, 0, 0, 1, 0}, {3}, {0, 1, 2});
        mh::NodePtr xf;
        // createMeshObject hands back the transform through xf; the transform, not the shape, is
        // what the tests pass to bindSkin.
        mh::createMeshObject("tri", g, &xf);
        return xf;
    }

    // Elements are added in the order given, and the value arrays in these tests are laid out
    // vertex by vertex in that order.
    static MObject vertices(std::initializer_list<int> ids) {
        MFnSingleIndexedComponent fn;
        MObject c = fn.create(MFn::kMeshVertComponent);
        for (int v : ids)
            fn.addElement(v);
        return c;
    }

    static MDagPath pathOf(const mh::NodePtr& n) {
        MDagPath p;
        MDagPath::getAPathTo(mh::toMObject(n), p);
        return p;
    }

    // MFnMesh::getPoint with no space argument returns object-space coordinates; on a bound shape
    // these are the deformed result.
    static MPoint deformed(const mh::NodePtr& shape, int v) {
        MPoint p;
        MFnMesh(mh::toMObject(shape)).getPoint(v, p);
        return p;
    }
};

// Each coordinate is compared separately within 1e-5, so a failure shows which axis is off.
void expectNear(const MPoint& a, const MPoint& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-5) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5) << what;
}

} // namespace

TEST_F(SkinClusterTest, BindBuildsTheDeformerNetwork) {
    mh::NodePtr j0 = joint("j0", -1, 0, 0), j1 = joint("j1", 1, 0, 0);
    mh::NodePtr mesh = triangle();
    std::string err;
    // The options name the node "skin" and set maxInfluences to 3, both checked below; err
    // receives the reason if the bind fails.
    mh::BindResult b = mh::bindSkin({j0, j1}, mesh, {"skin", 3}, &err);
    ASSERT_TRUE(b.skinCluster) << err;
    EXPECT_EQ(b.skinCluster->name(), "skin");
    // The bind adds an intermediate copy of the shape named with "Orig", which feeds the
    // skinCluster.
    EXPECT_EQ(b.origShape->name(), "triShapeOrig");
    MFnDependencyNode orig(mh::toMObject(b.origShape));
    EXPECT_TRUE(orig.findPlug("intermediateObject").asBool());

    MFnSkinCluster fn(mh::toMObject(b.skinCluster));
    MObjectArray ins, outs;
    fn.getInputGeometry(ins);
    fn.getOutputGeometry(outs);
    ASSERT_EQ(ins.length(), 1u);
    ASSERT_EQ(outs.length(), 1u);
    // The single input geometry is the Orig shape and the single output is the visible shape, at
    // output index 0.
    EXPECT_EQ(mh::nodeOf(ins[0]), b.origShape);
    EXPECT_EQ(mh::nodeOf(outs[0]), b.shape);
    EXPECT_EQ(fn.indexForOutputShape(outs[0]), 0u);
    MDagPath outPath;
    ASSERT_TRUE(fn.getPathAtIndex(0, outPath));
    EXPECT_EQ(mh::nodeOf(outPath.node()), b.shape);
    MDagPathArray infl;
    EXPECT_EQ(fn.influenceObjects(infl), 2u);
    // Influence indices follow the order the joints were given to bindSkin.
    EXPECT_EQ(fn.indexForInfluenceObject(pathOf(j1)), 1u);
    EXPECT_EQ(MFnDependencyNode(mh::toMObject(b.skinCluster)).findPlug("maxInfluences").asInt(), 3);

    // Closest joint: vertex 0 at x = 1 is 2 from j0 and 0 from j1; vertex 2 at (0, 1, 0) ties and goes to j0.
    MDoubleArray w;
    unsigned count = 0;
    // A null component means every vertex; w holds count entries per vertex, so w[2 * v + i] is
    // joint i on vertex v, and vertex 1 at x = 2, 3 from j0 and 1 from j1, also goes to j1, giving
    // 0 1 0 1 1 0.
    ASSERT_TRUE(fn.getWeights(pathOf(b.shape), MObject(), w, count));
    ASSERT_EQ(count, 2u);
    const double expected[] = {0, 1, 0, 1, 1, 0};
    for (unsigned i = 0; i < 6; ++i)
        EXPECT_EQ(w[i], expected[i]) << i;
    // Bound at rest, the shape is where it was.
    expectNear(deformed(b.shape, 1), MPoint(2, 0, 0), "rest pose");

    // Binding twice is refused; unbinding restores the plain mesh.
    EXPECT_FALSE(mh::bindSkin({j0}, mesh, {}, &err).skinCluster);
    MFnTransform(mh::toMObject(j1)).setTranslation(MVector(1, 5, 0), MSpace::kTransform);
    // Vertex 1 is fully on j1, so raising j1 by 5 raises the vertex by 5.
    expectNear(deformed(b.shape, 1), MPoint(2, 5, 0), "moved joint");
    mh::unbindSkin(b);
    EXPECT_FALSE(b.skinCluster->alive());
    // After unbinding the shape is back at rest even though j1 is still raised.
    expectNear(deformed(b.shape, 1), MPoint(2, 0, 0), "after unbind");
}

TEST_F(SkinClusterTest, DeformsAKnownPoseLinearDualQuaternionAndBlended) {
    // Both joints at the origin; j1 turns 90 degrees about z. Vertex 0 (1, 0, 0) is shared half and half,
    // vertex 1 (2, 0, 0) follows j0, vertex 2 (0, 1, 0) follows j1.
    mh::NodePtr j0 = joint("j0", 0, 0, 0), j1 = joint("j1", 0, 0, 0);
    mh::BindResult b = mh::bindSkin({j0, j1}, triangle(), {});
    ASSERT_TRUE(b.skinCluster);
    MFnSkinCluster fn(mh::toMObject(b.skinCluster));
    MIntArray infl;
    infl.append(0);
    infl.append(1);
    MDoubleArray values;
    for (double v : {0.5, 0.5, 1.0, 0.0, 0.0, 1.0})
        values.append(v);
    // Values are vertex-major over influences 0 and 1, and false skips normalizing, so the rows
    // are exactly 0.5 0.5, then 1 0, then 0 1.
    ASSERT_TRUE(fn.setWeights(pathOf(b.shape), vertices({0, 1, 2}), infl, values, false));
    MFnTransform(mh::toMObject(j1)).setRotation(MEulerRotation(0, 0, kHalfPi));

    MFnDependencyNode node(mh::toMObject(b.skinCluster));
    MPlug blend = node.findPlug("blendWeights");
    blend.elementByLogicalIndex(0).setDouble(0.25);
    // Dual quaternion blending turns vertex 0 by half of 90 degrees onto the unit circle at
    // (sqrt(0.5), sqrt(0.5), 0); linear blending averages (1, 0, 0) and (0, 1, 0) to (0.5, 0.5,
    // 0).
    const double h = std::sqrt(0.5);
    struct Case {
        int method;
        MPoint v0;
    } cases[] = {
        {0, MPoint(0.5, 0.5, 0)},                                     // linear cuts the corner
        {1, MPoint(h, h, 0)},                                         // dual quaternion keeps the radius
        {2, MPoint(0.75 * 0.5 + 0.25 * h, 0.75 * 0.5 + 0.25 * h, 0)}, // blended by blendWeights[0] = 0.25
    };
    for (const Case& c : cases) {
        // Setting skinningMethod alone changes what the mesh reads, with no other call to
        // re-evaluate.
        ASSERT_TRUE(node.findPlug("skinningMethod").setInt(c.method));
        const std::string what = "method " + std::to_string(c.method);
        expectNear(deformed(b.shape, 0), c.v0, what.c_str());
        expectNear(deformed(b.shape, 1), MPoint(2, 0, 0), what.c_str());
        // Vertices 1 and 2 each follow one joint fully, so every method agrees: (2, 0, 0) stays
        // put and (0, 1, 0) turned 90 degrees becomes (-1, 0, 0).
        expectNear(deformed(b.shape, 2), MPoint(-1, 0, 0), what.c_str());
    }
    // Weights adding up to 0.5: linear skinning shrinks towards the origin unless normalizeWeights is "Post".
    values[0] = values[1] = 0.25;
    ASSERT_TRUE(fn.setWeights(pathOf(b.shape), vertices({0, 1, 2}), infl, values, false));
    node.findPlug("skinningMethod").setInt(0);
    node.findPlug("normalizeWeights").setInt(0);
    // With 0.25 on each joint the linear sum is 0.25 * (1, 0, 0) + 0.25 * (0, 1, 0) = (0.25, 0.25,
    // 0), which normalizeWeights 0 leaves as it is.
    expectNear(deformed(b.shape, 0), MPoint(0.25, 0.25, 0), "unnormalized");
    node.findPlug("normalizeWeights").setInt(2);
    // Value 2 divides by the 0.5 total afterwards, giving (0.5, 0.5, 0).
    expectNear(deformed(b.shape, 0), MPoint(0.5, 0.5, 0), "post-normalized");

    // The input (Orig) geometry is untouched.
    MPoint p;
    MFnMesh(mh::toMObject(b.origShape)).getPoint(2, p);
    expectNear(p, MPoint(0, 1, 0), "orig");
}

TEST_F(SkinClusterTest, WeightsUsePhysicalIndicesAndShareStorageWithPlugs) {
    // Influences at logical indices 0, 2 and 5: physical indices 0, 1, 2.
    mh::NodePtr j0 = joint("a", 0, 0, 0), j2 = joint("b", 1, 0, 0), j5 = joint("c", 2, 0, 0);
    // Only a is bound; b and c are wired afterwards straight to matrix[2] and matrix[5], leaving
    // gaps at 1, 3 and 4.
    mh::BindResult b = mh::bindSkin({j0}, triangle(), {});
    ASSERT_TRUE(b.skinCluster);
    mh::Scene& scene = mh::Scene::get();
    MFnDependencyNode node(mh::toMObject(b.skinCluster));
    MFnDependencyNode fb(mh::toMObject(j2)), fc(mh::toMObject(j5));
    MPlug matrix = node.findPlug("matrix");
    MPlug wm2 = fb.findPlug("worldMatrix").elementByLogicalIndex(0);
    MPlug wm5 = fc.findPlug("worldMatrix").elementByLogicalIndex(0);
    ASSERT_TRUE(scene.connect(wm2.ref(), matrix.elementByLogicalIndex(2).ref()));
    ASSERT_TRUE(scene.connect(wm5.ref(), matrix.elementByLogicalIndex(5).ref()));

    MFnSkinCluster fn(mh::toMObject(b.skinCluster));
    // indexForInfluenceObject reports the logical index, 5, while setWeights below takes the
    // physical one.
    EXPECT_EQ(fn.indexForInfluenceObject(pathOf(j5)), 5u);
    MIntArray phys;
    // Physical index 2 is c, logical 5.
    phys.append(2);
    MDoubleArray values, old;
    values.append(0.75);
    // Normalizing: the other influence of vertex 1 (logical 0, weight 1) takes the remaining 0.25.
    ASSERT_TRUE(fn.setWeights(pathOf(b.shape), vertices({1}), phys, values, true, &old));
    ASSERT_EQ(old.length(), 1u);
    // c had no weight on vertex 1, so the old value reported is 0.
    EXPECT_EQ(old[0], 0.0);
    // child(0) of a weightList element is its weights array, indexed by logical influence, so the
    // value written through the function set is read here at 5.
    MPlug w15 = node.findPlug("weightList").elementByLogicalIndex(1).child(0).elementByLogicalIndex(5);
    EXPECT_DOUBLE_EQ(w15.asDouble(), 0.75);
    MPlug w10 = node.findPlug("weightList").elementByLogicalIndex(1).child(0).elementByLogicalIndex(0);
    EXPECT_DOUBLE_EQ(w10.asDouble(), 0.25);
    MDoubleArray all;
    unsigned count;
    fn.getWeights(pathOf(b.shape), vertices({1}), all, count);
    // count is the three physical influences, so all[1] is b, which has no weight on vertex 1.
    ASSERT_EQ(count, 3u);
    EXPECT_DOUBLE_EQ(all[0], 0.25);
    EXPECT_DOUBLE_EQ(all[1], 0.0);
    EXPECT_DOUBLE_EQ(all[2], 0.75);

    // A plug write is seen by the function set and moves the mesh; physical indices out of range are refused.
    MPlug w2row = node.findPlug("weightList").elementByLogicalIndex(2).child(0);
    // Vertex 2 moves from a to b (logical 2) through plug writes alone.
    ASSERT_TRUE(w2row.elementByLogicalIndex(0).setDouble(0.0));
    ASSERT_TRUE(w2row.elementByLogicalIndex(2).setDouble(1.0));
    MDoubleArray one;
    // This overload takes a single physical influence index, 1 here, which is b.
    fn.getWeights(pathOf(b.shape), vertices({2}), 1u, one);
    EXPECT_EQ(one[0], 1.0);
    // b was connected after the bind and has no bindPreMatrix (identity): its world matrix moves the vertex.
    MFnTransform(mh::toMObject(j2)).setTranslation(MVector(1, 3, 0), MSpace::kTransform);
    // Vertex 2 at (0, 1, 0) moved by b's translation (1, 3, 0) gives (1, 4, 0).
    expectNear(deformed(b.shape, 2), MPoint(1, 4, 0), "vertex on b after the plug write");
    phys[0] = 3;
    // Physical index 3 is past the three influences, so the call fails.
    EXPECT_FALSE(fn.setWeights(pathOf(b.shape), vertices({1}), phys, values, false));
    // The refused call leaves no trace: still three rows, and vertex 1 still holds only its
    // logical 0 and 5 entries.
    EXPECT_EQ(node.findPlug("weightList").numElements(), 3u);
    EXPECT_EQ(node.findPlug("weightList").elementByLogicalIndex(1).child(0).numElements(), 2u);

    // Blend weights through the function set and the plugs; the write log records the calls.
    MDoubleArray bw;
    bw.append(0.3);
    bw.append(0.6);
    ASSERT_TRUE(fn.setBlendWeights(pathOf(b.shape), vertices({0, 2}), bw));
    // Blend weights are per vertex, so vertex 2's 0.6 sits at blendWeights element 2.
    EXPECT_DOUBLE_EQ(node.findPlug("blendWeights").elementByLogicalIndex(2).asDouble(), 0.6);
    MDoubleArray got;
    fn.getBlendWeights(pathOf(b.shape), vertices({0, 1, 2}), got);
    EXPECT_DOUBLE_EQ(got[0], 0.3);
    // Vertex 1 was never given a blend weight and reads 0.
    EXPECT_DOUBLE_EQ(got[1], 0.0);
    const auto& log = mh::skinWriteLog();
    // Only two entries, with log[0] the setWeights call on influence 2, so neither the refused
    // call on 3, nor the plug writes, nor the reads added any.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].kind, mh::SkinWriteCall::SetWeights);
    EXPECT_EQ(log[0].influences, std::vector<int>{2});
    EXPECT_EQ(log[1].vertices, (std::vector<int>{0, 2}));
    EXPECT_EQ(log[1].vertexCount, 2u);
}

// Several influences in one call, given out of order: each value lands on its influence, the old values come back
// in the order given, a zero removes the entry, an influence given twice keeps its later value, and influences not
// given keep theirs.
TEST_F(SkinClusterTest, SetWeightsOfSeveralInfluencesInAnyOrder) {
    mh::NodePtr j0 = joint("a", 0, 0, 0), j1 = joint("b", 1, 0, 0), j2 = joint("c", 2, 0, 0);
    mh::BindResult b = mh::bindSkin({j0, j1, j2}, triangle(), {});
    ASSERT_TRUE(b.skinCluster);
    MFnSkinCluster fn(mh::toMObject(b.skinCluster));
    // The state object is reached directly so rows can be set up and inspected without going
    // through plugs.
    mh::SkinClusterState& st = *mh::skinClusterState(*b.skinCluster);
    // Clears the vertex's row and writes each pair, so the row starts exactly as listed.
    const auto setRow = [&](unsigned v, std::vector<std::pair<unsigned, double>> row) {
        st.removeRow(v);
        for (const auto& [i, w] : row)
            st.setWeight(v, i, w);
    };
    // Vertex 0 starts with a 0.5 and b 0.5, vertex 1 with b 1; c has no weight anywhere.
    setRow(0, {{0, 0.5}, {1, 0.5}});
    setRow(1, {{1, 1.0}});
    MIntArray infl;
    for (int i : {2, 0, 1})
        infl.append(i);
    MDoubleArray values, old;
    for (double v : {0.25, 0.75, 0.0, /* vertex 1 */ 0.0, 0.0, 0.0})
        values.append(v);
    // Values are vertex-major in the given influence order: vertex 0 gets c 0.25, a 0.75, b 0, and
    // vertex 1 gets 0 for all three.
    ASSERT_TRUE(fn.setWeights(pathOf(b.shape), vertices({0, 1}), infl, values, false, &old));
    // Old values follow the same order: vertex 0 c 0, a 0.5, b 0.5, then vertex 1 c 0, a 0, b 1.
    const std::vector<double> oldWanted{0.0, 0.5, 0.5, 0.0, 0.0, 1.0};
    ASSERT_EQ(old.length(), oldWanted.size());
    for (unsigned k = 0; k < old.length(); ++k)
        EXPECT_EQ(old[k], oldWanted[k]) << "old value " << k;
    // Entries stay sorted by influence, and b, set to 0, is dropped.
    EXPECT_EQ(st.rows[0], (std::vector<std::pair<unsigned, double>>{{0, 0.75}, {2, 0.25}}));
    EXPECT_TRUE(st.rows[1].empty());
    EXPECT_TRUE(st.rowPresent.has(1)) << "a row written with zeros stays";

    MIntArray twice;
    for (int i : {1, 0, 1})
        twice.append(i);
    MDoubleArray v3;
    for (double v : {0.1, 0.2, 0.3})
        v3.append(v);
    // b is given 0.1 and later 0.3, so 0.3 stands; c, not given, keeps 0.25.
    ASSERT_TRUE(fn.setWeights(pathOf(b.shape), vertices({0}), twice, v3, false));
    EXPECT_EQ(st.rows[0], (std::vector<std::pair<unsigned, double>>{{0, 0.2}, {1, 0.3}, {2, 0.25}}));
    // The single-influence overload sets only a, to 0.6, without normalizing.
    ASSERT_TRUE(fn.setWeights(pathOf(b.shape), vertices({0}), 0u, 0.6, false));
    EXPECT_EQ(st.rows[0], (std::vector<std::pair<unsigned, double>>{{0, 0.6}, {1, 0.3}, {2, 0.25}}));
}

// One call over several vertices gives each row what setting its given weights one at a time would: rows whose
// influences are all given, rows with others besides, empty and absent rows, influences given in any order.
TEST_F(SkinClusterTest, SetWeightsGivesEachRowWhatSettingItsWeightsInTurnWould) {
    std::vector<mh::NodePtr> joints;
    for (const char* name : {"a", "b", "c", "d"})
        joints.push_back(joint(name, 0, 0, 0));
    mh::BindResult b = mh::bindSkin(joints, triangle(), {});
    ASSERT_TRUE(b.skinCluster);
    MFnSkinCluster fn(mh::toMObject(b.skinCluster));
    mh::SkinClusterState& st = *mh::skinClusterState(*b.skinCluster);
    using Row = std::vector<std::pair<unsigned, double>>;
    struct Case {
        const char* what;
        std::vector<int> influences;
        std::vector<Row> rows;      // vertices 0..2 before (an empty row is absent)
        std::vector<double> values; // 3 vertices x influences
    } cases[] = {
        {"all row influences given, ascending",
         {0, 1, 2, 3},
         {{{0, 0.5}, {2, 0.5}}, {{3, 1.0}}, {}},
         {0.1, 0.0, 0.2, 0.7, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0}},
        {"all given, shuffled",
         {3, 0, 2, 1},
         {{{1, 0.25}, {3, 0.75}}, {{0, 1.0}}, {{2, 0.5}}},
         {0.5, 0.0, 0.25, 0.25, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0}},
        {"others besides the given",
         {2, 1},
         {{{0, 0.5}, {1, 0.5}}, {{1, 0.2}, {3, 0.8}}, {{2, 1.0}}},
         {0.3, 0.0, 0.0, 0.6, 0.0, 0.0}},
        {"mixed rows", {1, 3}, {{{1, 1.0}}, {{0, 0.4}, {3, 0.6}}, {}}, {0.0, 0.9, 0.5, 0.5, 0.2, 0.0}},
    };
    // For each case the real rows are reset, and a separate state, wanted, gets the same rows and
    // then each given value one at a time, recording what it replaces; the single setWeights call
    // must match that step-by-step result.
    for (const Case& c : cases) {
        MIntArray infl;
        for (int i : c.influences)
            infl.append(i);
        MDoubleArray values, old;
        for (double v : c.values)
            values.append(v);
        mh::SkinClusterState wanted;
        std::vector<double> oldWanted;
        for (unsigned v = 0; v < 3; ++v) {
            st.removeRow(v);
            for (const auto& [i, w] : c.rows[v]) {
                st.setWeight(v, i, w);
                wanted.setWeight(v, i, w);
            }
            for (size_t e = 0; e < c.influences.size(); ++e) {
                double w = 0.0;
                wanted.weight(v, c.influences[e], w);
                oldWanted.push_back(w);
                // Index v times the influence count plus e: in "others besides the given", vertex
                // 1 with e = 1 reads values[3] = 0.6 for influence 1.
                wanted.setWeight(v, c.influences[e], c.values[v * c.influences.size() + e], true);
            }
        }
        ASSERT_TRUE(fn.setWeights(pathOf(b.shape), vertices({0, 1, 2}), infl, values, false, &old)) << c.what;
        ASSERT_EQ(old.length(), oldWanted.size()) << c.what;
        for (unsigned k = 0; k < old.length(); ++k)
            EXPECT_EQ(old[k], oldWanted[k]) << c.what << ", old value " << k;
        for (unsigned v = 0; v < 3; ++v) {
            const Row none;
            // wanted.rows can stop short of a vertex that was never written, so that vertex
            // compares against an empty row.
            const Row& want = v < wanted.rows.size() ? wanted.rows[v] : none;
            EXPECT_EQ(st.rows[v], want) << c.what << ", vertex " << v;
            // A row counts as present if it had entries before or has entries after; in "mixed
            // rows" vertex 2 starts absent and ends with influence 1 at 0.2.
            EXPECT_EQ(st.rowPresent.has(v), !c.rows[v].empty() || !want.empty()) << c.what << ", vertex " << v;
        }
    }

    // Normalizing a row whose influences are all given rescales the given values to a sum of 1.
    MIntArray both;
    both.append(0);
    both.append(1);
    MDoubleArray pair;
    pair.append(0.2);
    pair.append(0.6);
    st.removeRow(0);
    st.setWeight(0, 0, 0.5);
    st.setWeight(0, 1, 0.5);
    ASSERT_TRUE(fn.setWeights(pathOf(b.shape), vertices({0}), both, pair, true));
    ASSERT_EQ(st.rows[0].size(), 2u);
    // 0.2 and 0.6 total 0.8, so dividing gives 0.25 and 0.75.
    EXPECT_DOUBLE_EQ(st.rows[0][0].second, 0.25);
    EXPECT_DOUBLE_EQ(st.rows[0][1].second, 0.75);
}

// weightList and blendWeights plugs find rows by physical index as rows come and go (appended, removed, re-added
// in the middle).
TEST_F(SkinClusterTest, RowPlugsFollowRowsByPhysicalIndex) {
    // A lone joint bound to the three-vertex triangle gives weight rows 0, 1 and 2.
    mh::BindResult b = mh::bindSkin({joint("a", 0, 0, 0)}, triangle(), {});
    ASSERT_TRUE(b.skinCluster);
    mh::SkinClusterState& st = *mh::skinClusterState(*b.skinCluster);
    MFnDependencyNode node(mh::toMObject(b.skinCluster));
    struct Step {
        const char* what;
        std::function<void()> change;
        const char* plug;
        std::vector<unsigned> order; // logical indices by physical index afterwards
    };
    // Steps run in order on the same state: removing row 1 leaves logical 0 and 2 at physical 0
    // and 1, row 7 goes on the end, and row 1 re-added slots back between 0 and 2, moving 2 and 7
    // up one place; blendWeights starts empty after the bind.
    const Step steps[] = {
        {"bound", [] {}, "weightList", {0, 1, 2}},
        {"row 1 removed", [&] { st.removeRow(1); }, "weightList", {0, 2}},
        {"row 7 appended", [&] { st.setWeight(7, 0, 0.5); }, "weightList", {0, 2, 7}},
        {"row 1 again", [&] { st.setWeight(1, 0, 0.25); }, "weightList", {0, 1, 2, 7}},
        {"last row removed", [&] { st.removeRow(7); }, "weightList", {0, 1, 2}},
        {"blend 4", [&] { st.setBlend(4, 0.5); }, "blendWeights", {4}},
        {"blend 1", [&] { st.setBlend(1, 0.5); }, "blendWeights", {1, 4}},
    };
    for (const Step& s : steps) {
        s.change();
        MPlug arr = node.findPlug(s.plug);
        ASSERT_EQ(arr.numElements(), s.order.size()) << s.what;
        for (unsigned p = 0; p < s.order.size(); ++p)
            EXPECT_EQ(arr.elementByPhysicalIndex(p).logicalIndex(), s.order[p]) << s.what << ", physical " << p;
        MStatus status;
        // Asking for the physical index one past the last must fail through status.
        arr.elementByPhysicalIndex(static_cast<unsigned>(s.order.size()), &status);
        EXPECT_FALSE(status) << s.what;
    }
    // After all steps physical row 1 is logical row 1, whose only entry is the 0.25 written in
    // "row 1 again".
    EXPECT_DOUBLE_EQ(
        node.findPlug("weightList").elementByPhysicalIndex(1).child(0).elementByPhysicalIndex(0).asDouble(), 0.25);
}
