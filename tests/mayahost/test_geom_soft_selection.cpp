// Rich selection: soft-selection weights around selected components and the symmetric selection.
#include <maya/MDagPath.h>
#include <maya/MFnSingleIndexedComponent.h>
#include <maya/MGlobal.h>
#include <maya/MItSelectionList.h>
#include <maya/MRichSelection.h>
#include <maya/MSelectionList.h>
#include <maya/MWeight.h>

#include "core/scene.h"
#include "geom/mesh_node.h"
#include "geom/primitives.h"
#include "geom/soft_selection.h"

#include <gtest/gtest.h>

#include <map>

namespace {

class SoftSelection : public ::testing::Test {
protected:
    void SetUp() override {
        mh::Scene::get().reset();
        mh::softSelectSettings() = mh::SoftSelectSettings();
        // 5 x 5 vertices one unit apart in the XZ plane; vertex (i, j) = j * 5 + i at x = i - 2, z = 2 - j.
        shape_ = mh::createMeshObject("plane", mh::makePolyPlane(4, 4, 4, 4));
        MDagPath::getAPathTo(mh::toMObject(shape_), path_);
    }

    void select(MFn::Type type, std::initializer_list<int> ids) {
        MFnSingleIndexedComponent fn;
        MObject comp = fn.create(type);
        for (int i : ids)
            fn.addElement(i);
        MSelectionList list;
        list.add(path_, comp);
        ASSERT_TRUE(MGlobal::setActiveSelectionList(list));
    }

    // Vertex -> weight of the single mesh item of a list (1 for components without weights).
    static std::map<int, float> weights(const MSelectionList& list, bool* hadWeights = nullptr) {
        std::map<int, float> out;
        EXPECT_EQ(list.length(), 1u);
        if (list.length() != 1)
            return out;
        MDagPath p;
        MObject comp;
        list.getDagPath(0, p, comp);
        MFnSingleIndexedComponent fn(comp);
        if (hadWeights)
            *hadWeights = fn.hasWeights();
        for (int k = 0; k < fn.elementCount(); ++k)
            out[fn.element(k)] = fn.hasWeights() ? fn.weight(k).influence() : 1.0f;
        return out;
    }

    mh::NodePtr shape_;
    MDagPath path_;
};

} // namespace

TEST_F(SoftSelection, FalloffAroundSelectedVertexAndFaceCorners) {
    select(MFn::kMeshVertComponent, {12});
    MRichSelection rich;
    MSelectionList sel, sym;

    // Soft selection off: the selection as it is, without weights.
    ASSERT_TRUE(MGlobal::getRichSelection(rich));
    rich.getSelection(sel);
    bool hadWeights = true;
    EXPECT_EQ(weights(sel, &hadWeights), (std::map<int, float>{{12, 1.0f}}));
    EXPECT_FALSE(hadWeights);
    rich.getSymmetry(sym);
    EXPECT_EQ(sym.length(), 0u);

    // On, falloff 2: 1 - smoothstep(d / 2); d = 1 gives 0.5, d = sqrt(2) gives 0.2071; d = 2 is outside.
    mh::softSelectSettings().enabled = true;
    mh::softSelectSettings().distance = 2.0;
    ASSERT_TRUE(MGlobal::getRichSelection(rich));
    rich.getSelection(sel);
    std::map<int, float> w = weights(sel, &hadWeights);
    EXPECT_TRUE(hadWeights);
    ASSERT_EQ(w.size(), 9u);
    EXPECT_FLOAT_EQ(w[12], 1.0f);
    for (int v : {7, 11, 13, 17})
        EXPECT_NEAR(w[v], 0.5f, 1e-6) << v;
    for (int v : {6, 8, 16, 18})
        EXPECT_NEAR(w[v], 0.2071068f, 1e-5) << v;

    // A selected face counts as its four corners, each with weight 1.
    select(MFn::kMeshPolygonComponent, {0});
    mh::softSelectSettings().distance = 0.5;
    ASSERT_TRUE(MGlobal::getRichSelection(rich));
    rich.getSelection(sel);
    EXPECT_EQ(weights(sel), (std::map<int, float>{{0, 1.0f}, {1, 1.0f}, {5, 1.0f}, {6, 1.0f}}));
    // An edge counts as its two ends.
    select(MFn::kMeshEdgeComponent, {0});
    ASSERT_TRUE(MGlobal::getRichSelection(rich));
    rich.getSelection(sel);
    EXPECT_EQ(weights(sel), (std::map<int, float>{{0, 1.0f}, {1, 1.0f}}));
}

TEST_F(SoftSelection, SymmetryMirrorsTheSelectionAcrossTheAxis) {
    mh::softSelectSettings().symmetry = true;
    mh::softSelectSettings().symmetryAxis = 0;
    select(MFn::kMeshVertComponent, {11, 5}); // x = -1 and x = -2
    MRichSelection rich;
    MSelectionList sym;
    ASSERT_TRUE(MGlobal::getRichSelection(rich));
    rich.getSymmetry(sym);
    EXPECT_EQ(weights(sym), (std::map<int, float>{{9, 1.0f}, {13, 1.0f}}));
    // With soft selection the mirrored side carries the falloff too.
    mh::softSelectSettings().enabled = true;
    mh::softSelectSettings().distance = 1.5;
    select(MFn::kMeshVertComponent, {10}); // x = -2, z = 0: mirrored onto 14
    ASSERT_TRUE(MGlobal::getRichSelection(rich));
    rich.getSymmetry(sym);
    std::map<int, float> w = weights(sym);
    EXPECT_FLOAT_EQ(w[14], 1.0f);
    EXPECT_GT(w[13], 0.0f);
    EXPECT_LT(w[13], 1.0f);
    EXPECT_EQ(w.count(10), 0u);
    MMatrix m;
    MSpace::Space space;
    rich.getSymmetryMatrix(m, space);
    EXPECT_EQ(m[0][0], -1.0);
}
