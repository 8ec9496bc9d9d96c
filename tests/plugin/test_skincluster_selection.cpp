// Per-vertex weights of the component selection of one mesh.
#include "core/scene.h"
#include "geom/mesh_node.h"
#include "geom/primitives.h"
#include "geom/soft_selection.h"
#include "host/selection_weights.h"

#include <maya/MDagPath.h>
#include <maya/MFn.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnSingleIndexedComponent.h>
#include <maya/MGlobal.h>
#include <maya/MSelectionList.h>
#include <maya/MWeight.h>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace velane;

namespace {

// Component `type` with the given (element, weight) pairs; weight < 0 leaves the component unweighted.
MObject component(MFn::Type type, const std::vector<std::pair<int, float>>& elements) {
    // All elements are added first, and weights are then set by position i in the list, not by
    // element id. A negative weight skips setWeight.
    MFnSingleIndexedComponent fn;
    MObject c = fn.create(type);
    for (const auto& e : elements)
        fn.addElement(e.first);
    for (size_t i = 0; i < elements.size(); ++i)
        if (elements[i].second >= 0.0f)
            fn.setWeight(static_cast<int>(i), MWeight(elements[i].second));
    return c;
}

// Two identical 3 × 3 grids are built. The second exists only to show that a selection on another
// mesh is ignored.
class SelectionWeights : public ::testing::Test {
protected:
    MObject shape;
    MDagPath transformPath;
    MObject otherShape;
    MDagPath otherPath;

    void SetUp() override {
        mh::Scene::get().reset();
        // softSelectSettings is global, so it is reset in both SetUp and TearDown to keep symmetry
        // from leaking into other tests.
        mh::softSelectSettings() = mh::SoftSelectSettings();
        // 3 x 3 vertices, x and z in -1, 0, 1; vertex (i, j) = j * 3 + i; face 0 = 0, 1, 4, 3.
        mh::NodePtr xf;
        shape = mh::toMObject(mh::createMeshObject("grid", mh::makePolyPlane(2, 2, 2, 2), &xf));
        // Components are added under the transform's path, not the shape's, and are still matched
        // to `shape`.
        MFnDagNode(mh::toMObject(xf)).getPath(transformPath);
        mh::NodePtr otherXf;
        otherShape = mh::toMObject(mh::createMeshObject("other", mh::makePolyPlane(2, 2, 2, 2), &otherXf));
        MFnDagNode(mh::toMObject(otherXf)).getPath(otherPath);
    }
    void TearDown() override { mh::softSelectSettings() = mh::SoftSelectSettings(); }

    static void select(const std::vector<std::pair<MDagPath, MObject>>& items) {
        MSelectionList list;
        for (const auto& item : items)
            list.add(item.first, item.second);
        ASSERT_TRUE(MGlobal::setActiveSelectionList(list));
    }
};

} // namespace

TEST_F(SelectionWeights, FacesEdgesAndVerticesGiveEachVertexItsLargestWeight) {
    select({
        {transformPath, component(MFn::kMeshPolygonComponent, {{0, 0.4f}})},
        {transformPath, component(MFn::kMeshVertComponent, {{4, 0.7f}})},
        // Edge 11 joins vertices 8 and 7.
        {transformPath, component(MFn::kMeshEdgeComponent, {{11, 0.2f}})},
        // Another mesh's selection does not count.
        {otherPath, component(MFn::kMeshVertComponent, {{2, 0.9f}})},
    });
    VertexSelectionWeights w;
    computeSelectionWeights(w, shape);
    ASSERT_TRUE(w.hasWeights());
    // Only the face's own corners take its weight, not the vertices around it.
    const std::vector<float> expected = {0.4f, 0.4f, 0.0f, 0.4f, 0.7f, 0.0f, 0.0f, 0.2f, 0.2f};
    ASSERT_EQ(w.weights.size(), expected.size());
    for (size_t v = 0; v < expected.size(); ++v)
        EXPECT_FLOAT_EQ(w.weights[v], expected[v]) << "vertex " << v;
}

TEST_F(SelectionWeights, UnweightedComponentsCountFullyAndSymmetryAddsTheMirroredSide) {
    mh::softSelectSettings().symmetry = true;
    // Axis 0 is X. Vertex 3 (i = 0, x = −1) mirrors to vertex 5 (i = 2, x = 1), and both get the
    // full weight 1 of an unweighted component.
    mh::softSelectSettings().symmetryAxis = 0;
    select({{transformPath, component(MFn::kMeshVertComponent, {{3, -1.0f}})}});
    VertexSelectionWeights w;
    computeSelectionWeights(w, shape);
    ASSERT_TRUE(w.hasWeights());
    const std::vector<float> expected = {0, 0, 0, 1, 0, 1, 0, 0, 0};
    for (size_t v = 0; v < expected.size(); ++v)
        EXPECT_FLOAT_EQ(w.weights[v], expected[v]) << "vertex " << v;
}

TEST_F(SelectionWeights, NothingOfTheMeshSelectedGivesNoWeights) {
    VertexSelectionWeights w;
    // A vector that is already filled must not survive a call that finds nothing selected on this
    // mesh.
    w.weights.assign(9, 1.0f); // left over from an earlier selection
    select({{otherPath, component(MFn::kMeshVertComponent, {{1, -1.0f}})}});
    computeSelectionWeights(w, shape);
    EXPECT_FALSE(w.hasWeights());
    // Selecting the object without any components also gives no weights.
    select({{transformPath, MObject::kNullObj}}); // the object without components
    computeSelectionWeights(w, shape);
    EXPECT_FALSE(w.hasWeights());
}
