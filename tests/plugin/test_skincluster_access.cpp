// Finding skinClusters, reading influences and weights, and the write paths into a skinCluster.
#include "test_skincluster_scene.h"

#include "deform/skin_cluster.h"
#include "engine/float_array.h"
#include "engine/layer.h"
#include "engine/layer_weights.h"
#include "engine/skin_layer_manager.h"
#include "engine/vertex_set.h"
#include "host/maya_host_binding.h"
#include "host/skin_cluster_access.h"

#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMatrixAttribute.h>
#include <maya/MSelectionList.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace velane;
using skintest::SkinnedMesh;

namespace {

// SetUp clears the scene singleton, its message list and the skin write log, so callsOf and
// skintest::warnings see only what the current test produced.
class SkinClusterAccess : public ::testing::Test {
protected:
    void SetUp() override {
        mh::Scene::get().reset();
        mh::Scene::get().clearMessages();
        mh::clearSkinWriteLog();
    }
};

// Filters the recorded write log down to one call kind, keeping the recorded order, so a test can
// count SetWeights calls apart from SetBlendWeights calls.
std::vector<mh::SkinWriteCall> callsOf(mh::SkinWriteCall::Kind kind) {
    std::vector<mh::SkinWriteCall> out;
    for (const mh::SkinWriteCall& c : mh::skinWriteLog())
        if (c.kind == kind)
            out.push_back(c);
    return out;
}

// A root-like weights matrix with the given influences as columns.
LayerWeights weightsWithColumns(uint32_t rows, const std::vector<int32_t>& influences) {
    LayerWeights w;
    // The matrix is sized for one column per listed influence before ensureColumn maps each
    // influence index to a column; tests then find a column through columnOf rather than by its
    // position in the list.
    w.resize(rows, static_cast<uint32_t>(influences.size()), false);
    for (int32_t i : influences)
        w.ensureColumn(i);
    return w;
}

// A list-mode set with its sorted list built, as the update cycle hands it over.
VertexSet sortedSet(const std::vector<uint32_t>& vertices) {
    VertexSet s = VertexSet::list(vertices);
    // Called only to build the sorted list; the set given as {7, 3} later reaches the write call
    // as vertices {3, 7}.
    s.sortedList();
    return s;
}

} // namespace

TEST_F(SkinClusterAccess, FindSkinClusterFromEachKindOfObject) {
    SkinnedMesh skin = skintest::makeSkinnedPlane("plane", 2, 2, {0, 1});

    // A transform whose only shape is an intermediate object.
    mh::NodePtr hiddenXf;
    mh::NodePtr hidden = mh::createMeshObject("hidden", mh::makePolyPlane(1, 1, 1, 1), &hiddenXf);
    // Marking the only shape as intermediate leaves this transform without a usable mesh, so the
    // lookup must return null for it.
    skintest::plugOf(mh::toMObject(hidden), "intermediateObject").setBool(true);
    // A mesh that no skinCluster deforms.
    mh::NodePtr plainXf;
    mh::createMeshObject("plain", mh::makePolyPlane(1, 1, 1, 1), &plainXf);
    // A transform without a mesh below it, and one whose shape is not a mesh.
    MObject joint = skintest::makeJoint("lonely", 0.0);
    mh::NodePtr curveXf = mh::Scene::get().createNode("transform", "curve");
    // ASSERT because the non-mesh case below depends on the shape node existing.
    ASSERT_TRUE(mh::Scene::get().createNode("shape", "curveShape", curveXf.get()));

    struct Case {
        const char* what;
        MObject object;
        MObject expected;
    } cases[] = {
        {"transform", skin.transform, skin.cluster},
        {"visible shape", skin.shape, skin.cluster},
        {"skinCluster itself", skin.cluster, skin.cluster},
        {"intermediate-only transform", mh::toMObject(hiddenXf), MObject::kNullObj},
        {"unskinned mesh transform", mh::toMObject(plainXf), MObject::kNullObj},
        {"transform with no shape", joint, MObject::kNullObj},
        {"transform with a non-mesh shape", mh::toMObject(curveXf), MObject::kNullObj},
        {"null", MObject::kNullObj, MObject::kNullObj},
    };
    // Each case streams its label so a failure names the kind of object that resolved wrongly.
    for (const Case& c : cases)
        EXPECT_TRUE(findSkinCluster(c.object) == c.expected) << c.what;

    MSelectionList list;
    list.add(joint);
    list.add(skin.transform);
    // The joint comes first and the skinned transform second: with 2 the skinCluster is found,
    // while with 1 the result is null, so the count bounds which entries are looked at.
    EXPECT_TRUE(firstSkinClusterInSelection(list, 2) == skin.cluster);
    EXPECT_TRUE(firstSkinClusterInSelection(list, 1).isNull());
}

TEST_F(SkinClusterAccess, NonIntermediateShapeAndConnectedSource) {
    SkinnedMesh skin = skintest::makeSkinnedPlane("plane", 1, 1, {0});
    MDagPath path;
    MFnDagNode(skin.transform).getPath(path);
    // findNonIntermediateShape rewrites the path in place, moving it from the transform down to
    // its visible shape.
    ASSERT_TRUE(findNonIntermediateShape(path));
    EXPECT_TRUE(path.node() == skin.shape);

    MObject source;
    // The shape's inMesh is fed by the skinCluster, so the source found is the cluster node
    // itself.
    EXPECT_TRUE(connectedSource(skin.shape, skintest::attrOf(skin.shape, "inMesh"), source));
    EXPECT_TRUE(source == skin.cluster);
    // An attribute with no incoming connection yields a kNotFound status instead of success.
    EXPECT_EQ(connectedSource(skin.cluster, skintest::attrOf(skin.cluster, "message"), source).statusCode(),
              MStatus::kNotFound);
}

TEST_F(SkinClusterAccess, InfluencesCarryLogicalIndexSourcePivotAndLabels) {
    // Going by the checks below, influence 2 ends up with no driver at all, while influence 7 gets
    // a non-DAG driver next.
    SkinnedMesh skin = skintest::makeSkinnedPlane("plane", 1, 1, {0, 2, 5, 7}, {2, 7});
    // Influence 7 is driven by a matrix output of a node outside the DAG.
    MObject network = mh::toMObject(mh::Scene::get().createNode("network", "driver"));
    MFnMatrixAttribute matrixAttr;
    MObject outMatrix = matrixAttr.create("outMatrix", "om");
    ASSERT_TRUE(MFnDependencyNode(network).addAttribute(outMatrix));
    // Feeding matrix[7] from a plain matrix attribute gives that influence a driver that has no
    // DAG path.
    skintest::connect(MPlug(network, outMatrix), skintest::plugOf(skin.cluster, "matrix").elementByLogicalIndex(7));
    // Joint 0: a left finger labelled through otherType; joint 5: type 5 on the right.
    skintest::plugOf(skin.joints[0], "side").setInt(1);
    skintest::plugOf(skin.joints[0], "type").setInt(18);
    // With otherType set, the label text is taken from it; joint 5 has no otherType and is
    // reported as "type5".
    skintest::plugOf(skin.joints[0], "otherType").setString("finger");
    skintest::plugOf(skin.joints[2], "side").setInt(2);
    skintest::plugOf(skin.joints[2], "type").setInt(5);
    // Move joint 5 after bind: the pivot stays at the bind position.
    skintest::plugOf(skin.joints[2], "translateY").setDouble(3.0);

    std::vector<InfluenceInfo> infos = readInfluences(SkinClusterPlugs(skin.cluster));
    // Entries come back in logical index order 0, 2, 5, 7, so infos[3] is the network-driven one.
    ASSERT_EQ(infos.size(), 4u);
    EXPECT_EQ(infos[3].logicalIndex, 7u);
    EXPECT_FALSE(infos[3].hasPath());
    EXPECT_EQ(infos[3].name, "driver");
    // Dropping the last entry leaves infos[0..2] aligned with logical indices 0, 2, 5 for the
    // checks below.
    infos.pop_back();
    EXPECT_EQ(infos[0].logicalIndex, 0u);
    EXPECT_EQ(infos[1].logicalIndex, 2u);
    EXPECT_EQ(infos[2].logicalIndex, 5u);

    EXPECT_TRUE(infos[0].hasPath());
    EXPECT_EQ(infos[0].pathName, "|plane_j0");
    EXPECT_EQ(infos[0].labelSide, 1);
    EXPECT_EQ(infos[0].labelText, "finger");

    EXPECT_FALSE(infos[1].hasPath());
    // An influence with nothing connected is named "disconnected" and has side 0 and empty label
    // text.
    EXPECT_EQ(infos[1].name, "disconnected");
    EXPECT_EQ(infos[1].labelSide, 0);
    EXPECT_EQ(infos[1].labelText, "");

    EXPECT_EQ(infos[2].labelSide, 2);
    EXPECT_EQ(infos[2].labelText, "type5");
    EXPECT_DOUBLE_EQ(infos[2].pivot[0], 5.0);
    EXPECT_DOUBLE_EQ(infos[2].pivot[1], 0.0);
    EXPECT_DOUBLE_EQ(infos[2].position[0], 5.0);
    EXPECT_DOUBLE_EQ(infos[2].position[1], 3.0);

    // Only an all-joint list writes through the function set.
    EXPECT_TRUE(writeModeForInfluences(infos));
    infos.erase(infos.begin() + 1);
    EXPECT_FALSE(writeModeForInfluences(infos));
    infos.push_back(readInfluences(SkinClusterPlugs(skin.cluster)).back());
    EXPECT_TRUE(writeModeForInfluences(infos));
}

TEST_F(SkinClusterAccess, ReadingWeightsFillsTheLayerAndWarnsOnceAboutEachBadIndex) {
    // 3 x 3 = 9 vertices; influences 0 and 3.
    SkinnedMesh skin = skintest::makeSkinnedPlane("plane", 2, 2, {0, 3});
    skintest::setWeight(skin, 0, 0, 0.25);
    skintest::setWeight(skin, 0, 3, 0.75);
    skintest::setWeight(skin, 4, 3, 1.0);
    // Influence 7 has no matrix element; it appears on two vertices.
    skintest::setWeight(skin, 1, 7, 0.5);
    skintest::setWeight(skin, 2, 7, 0.5);
    // Vertex 120 is past the mesh.
    skintest::setWeight(skin, 120, 0, 1.0);
    skintest::plugOf(skin.cluster, "blendWeights").elementByLogicalIndex(4).setDouble(0.8);
    // Element 50 lies past the 9 vertices; no warning is expected for it, and it does not grow the
    // dq array beyond 9.
    skintest::plugOf(skin.cluster, "blendWeights").elementByLogicalIndex(50).setDouble(0.3);

    SkinLayerManager manager(&mayaHostBinding(), &threadPoolRunner());
    // The vertex count is set before the layer is created, and the read produces a 9-row matrix.
    manager.setVertexCount(9);
    Layer* layer = manager.createLayer();
    readSkinWeights(skin.cluster, *layer);

    ASSERT_EQ(layer->weights.rows, 9u);
    EXPECT_FLOAT_EQ(layer->weights.value(0, 0), 0.25f);
    EXPECT_FLOAT_EQ(layer->weights.value(0, 3), 0.75f);
    EXPECT_FLOAT_EQ(layer->weights.value(4, 3), 1.0f);
    // Vertex 1 only had weight on the invalid influence 7, so its row stays zero.
    EXPECT_FLOAT_EQ(layer->weights.value(1, 0), 0.0f);
    // No column is created for influence 7.
    EXPECT_EQ(layer->weights.columnOf(7), -1);
    ASSERT_TRUE(layer->dq.exists());
    EXPECT_EQ(layer->dq.count, 9u);
    EXPECT_FLOAT_EQ(layer->dq[4], 0.8f);
    // Vertex 3 had no blendWeights element and reads back as zero.
    EXPECT_FLOAT_EQ(layer->dq[3], 0.0f);

    // Influence 7 appears on two vertices but is warned about once, and the vertex warning comes
    // first.
    EXPECT_EQ(skintest::warnings(),
              (std::vector<std::string>{"Velane: weight values were found for vertex 120 but mesh only has 9 vertices",
                                        "Velane: weight values were found for invalid influence index 7"}));
    EXPECT_TRUE(layer->dirty);
    // Reading marks all 9 vertices dirty with every change flag.
    EXPECT_EQ(manager.updateTracker.dirty.count(), 9u);
    EXPECT_EQ(manager.updateTracker.dirty.flags, static_cast<uint32_t>(kChangeAll));
}

TEST_F(SkinClusterAccess, FunctionSetWritePassesPhysicalIndicesAndRootValues) {
    // Logical indices 0, 2, 5: influence 5 is physical index 2.
    SkinnedMesh skin = skintest::makeSkinnedPlane("plane", 2, 2, {0, 2, 5});
    LayerWeights root = weightsWithColumns(9, {5, 0});
    root.row(3)[root.columnOf(5)] = 0.6f;
    root.row(3)[root.columnOf(0)] = 0.4f;
    root.row(7)[root.columnOf(5)] = 1.0f;

    MDoubleArray buffer;
    MDagPath path;
    MFnDagNode(skin.shape).getPath(path);
    // Influence 9 is not on the skinCluster and is left out of the write.
    writeWeightsWithSkinClusterFn(skin.cluster, path, sortedSet({7, 3}), {5, 9, 2}, root, buffer);

    std::vector<mh::SkinWriteCall> calls = callsOf(mh::SkinWriteCall::SetWeights);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].influences, (std::vector<int>{2, 1}));
    EXPECT_EQ(calls[0].vertices, (std::vector<int>{3, 7}));
    // The write asks for no normalization, so root values land as given.
    EXPECT_FALSE(calls[0].normalize);
    EXPECT_NEAR(skintest::weight(skin, 3, 5), 0.6, 1e-6);
    EXPECT_NEAR(skintest::weight(skin, 7, 5), 1.0, 1e-6);
    // Influence 2 has no column in the root: written as zero.
    EXPECT_EQ(skintest::weight(skin, 3, 2), 0.0);
    // Influence 0 was not in the set and is untouched.
    EXPECT_EQ(skintest::weight(skin, 3, 0), 0.0);
}

TEST_F(SkinClusterAccess, LargeWritesAreSplitIntoChunksOfAtMost524288Vertices) {
    // 1001 x 600 = 600600 vertices; 600000 of them dirty.
    SkinnedMesh skin = skintest::makeSkinnedPlane("big", 1000, 599, {0, 1});
    LayerWeights root = weightsWithColumns(static_cast<uint32_t>(skin.vertexCount), {0, 1});
    for (uint32_t v = 0; v < root.rows; ++v)
        root.row(v)[root.columnOf(v % 2 ? 1 : 0)] = 1.0f;

    MDoubleArray buffer;
    MDagPath path;
    MFnDagNode(skin.shape).getPath(path);
    // The range is half-open: 600000 vertices, 100 to 600099. 524288 go in the first call and the
    // remaining 600000 - 524288 = 75712 in the second.
    writeWeightsWithSkinClusterFn(skin.cluster, path, VertexSet::range(100, 600100), {0, 1}, root, buffer);

    std::vector<mh::SkinWriteCall> calls = callsOf(mh::SkinWriteCall::SetWeights);
    ASSERT_EQ(calls.size(), 2u);
    ASSERT_EQ(calls[0].vertices.size(), 524288u);
    ASSERT_EQ(calls[1].vertices.size(), 75712u);
    EXPECT_EQ(calls[0].vertices.front(), 100);
    EXPECT_EQ(calls[1].vertices.front(), 100 + 524288);
    EXPECT_EQ(calls[1].vertices.back(), 600099);
    // 524387 is the last vertex of the first chunk and 524388 the first of the second, so both
    // sides of the split are checked.
    for (unsigned v : {100u, 524387u, 524388u, 600099u}) {
        EXPECT_EQ(skintest::weight(skin, v, v % 2), 1.0) << v;
        EXPECT_EQ(skintest::weight(skin, v, 1 - v % 2), 0.0) << v;
    }
    // Vertex 99 lies below the range and is not written.
    EXPECT_EQ(skintest::weight(skin, 99, 1), 0.0);
}

TEST_F(SkinClusterAccess, PlugWriteRepointsOneElementPerVertex) {
    SkinnedMesh skin = skintest::makeSkinnedPlane("plane", 2, 2, {0, 2, 5});
    skintest::setWeight(skin, 4, 0, 1.0);
    LayerWeights root = weightsWithColumns(9, {2, 5});
    root.row(4)[root.columnOf(2)] = 0.3f;
    root.row(4)[root.columnOf(5)] = 0.7f;
    root.row(8)[root.columnOf(5)] = 1.0f;
    // Influence 0 is in the write list but has no root column, so vertex 4's earlier 1.0 on it is
    // overwritten with zero.
    writeWeightsWithPlugs(skin.cluster, sortedSet({8, 4}), {0, 2, 5}, root);

    // This path sets plug values directly and never records a SetWeights call.
    EXPECT_TRUE(callsOf(mh::SkinWriteCall::SetWeights).empty());
    EXPECT_EQ(skintest::weight(skin, 4, 0), 0.0); // no root column: written as zero
    EXPECT_NEAR(skintest::weight(skin, 4, 2), 0.3, 1e-6);
    EXPECT_NEAR(skintest::weight(skin, 4, 5), 0.7, 1e-6);
    EXPECT_NEAR(skintest::weight(skin, 8, 5), 1.0, 1e-6);
    // Vertex 3 is not in the set and keeps its zero weight.
    EXPECT_EQ(skintest::weight(skin, 3, 5), 0.0);
}

TEST_F(SkinClusterAccess, BlendWeightsOfOneVertexGoThroughThePlugUnclamped) {
    SkinnedMesh skin = skintest::makeSkinnedPlane("plane", 2, 2, {0});
    MDagPath path;
    MFnDagNode(skin.shape).getPath(path);
    FloatArray dq;
    // dq is sized to the 9 plane vertices and zero-filled before the test values are placed.
    dq.grow(9, 0.0f);
    dq[2] = 1.5f;
    dq[5] = -0.25f;
    dq[6] = std::numeric_limits<float>::quiet_NaN();
    dq[7] = 0.4f;
    MPlug blend = skintest::plugOf(skin.cluster, "blendWeights");

    // A one-vertex set writes through the plug: no SetBlendWeights call is made, and 1.5 is stored
    // as is.
    writeBlendWeights(skin.cluster, path, sortedSet({2}), dq);
    EXPECT_TRUE(callsOf(mh::SkinWriteCall::SetBlendWeights).empty());
    EXPECT_DOUBLE_EQ(blend.elementByLogicalIndex(2).asDouble(), 1.5);

    // Four vertices go through a single SetBlendWeights call in sorted order.
    writeBlendWeights(skin.cluster, path, sortedSet({7, 6, 5, 2}), dq);
    std::vector<mh::SkinWriteCall> calls = callsOf(mh::SkinWriteCall::SetBlendWeights);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].vertices, (std::vector<int>{2, 5, 6, 7}));
    // On this path 1.5 reads back as 1.0, while -0.25 and NaN read back as 0.0.
    EXPECT_DOUBLE_EQ(blend.elementByLogicalIndex(2).asDouble(), 1.0);
    EXPECT_DOUBLE_EQ(blend.elementByLogicalIndex(5).asDouble(), 0.0);
    EXPECT_DOUBLE_EQ(blend.elementByLogicalIndex(6).asDouble(), 0.0);
    EXPECT_NEAR(blend.elementByLogicalIndex(7).asDouble(), 0.4, 1e-6);
}
