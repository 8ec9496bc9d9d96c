// Selection lists, components and messages of the stand-in host.
#include <gtest/gtest.h>

#include "core/scene.h"

#include <maya/MDagPath.h>
#include <maya/MEventMessage.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnSingleIndexedComponent.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MItSelectionList.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>

#include <string>
#include <vector>

namespace {

class SelectionTest : public ::testing::Test {
protected:
    // Resets the scene and the recorded messages. It then builds a transform "plane" with the mesh
    // "planeShape" and a non-DAG network node "info".
    void SetUp() override {
        mh::Scene::get().reset();
        mh::Scene::get().clearMessages();
        MFnDagNode fn;
        plane = fn.create("transform", "plane");
        fn.create("mesh", "planeShape", plane);
        MFnDependencyNode dn;
        dn.create("network", "info");
    }
    // Copies the indices held by a single-indexed component into a vector for easy comparison.
    static std::vector<int> elements(const MObject& comp) {
        MIntArray a;
        MFnSingleIndexedComponent(comp).getElements(a);
        return std::vector<int>(a.begin(), a.end());
    }
    MObject plane;
};

TEST_F(SelectionTest, ComponentsByName) {
    struct Case {
        const char* name;
        MFn::Type type;
        std::vector<int> elements;
    } cases[] = {
        {"plane.vtx[0:5]", MFn::kMeshVertComponent, {0, 1, 2, 3, 4, 5}},
        {"planeShape.vtx[7]", MFn::kMeshVertComponent, {7}},
        {"plane.f[3]", MFn::kMeshPolygonComponent, {3}},
        {"|plane|planeShape.e[2:3]", MFn::kMeshEdgeComponent, {2, 3}},
    };
    for (const Case& c : cases) {
        MSelectionList list;
        ASSERT_TRUE(list.add(c.name)) << c.name;
        MDagPath path;
        MObject comp;
        ASSERT_TRUE(list.getDagPath(0, path, comp)) << c.name;
        EXPECT_EQ(MString("|plane|planeShape"), path.fullPathName()) << c.name;
        EXPECT_EQ(c.type, comp.apiType()) << c.name;
        EXPECT_TRUE(comp.hasFn(MFn::kSingleIndexedComponent));
        EXPECT_EQ(c.elements, elements(comp)) << c.name;
    }
    MSelectionList bad;
    // Failing cases: an unknown node, a reversed range, a non-numeric index, a component on a
    // non-DAG node and an unknown attribute. Failed adds leave the list empty.
    for (const char* name : {"nothing", "plane.vtx[5:2]", "plane.vtx[a]", "info.vtx[0]", "plane.noSuchAttr"})
        EXPECT_FALSE(bad.add(name)) << name;
    EXPECT_EQ(0u, bad.length());
}

TEST_F(SelectionTest, MergedComponentsAndSelectionStrings) {
    MSelectionList list;
    ASSERT_TRUE(list.add("plane.vtx[0:2]"));
    ASSERT_TRUE(list.add("plane.vtx[5]"));
    ASSERT_TRUE(list.add("info"));
    // Vertex items on the same shape merge into one item, and a new item is added for info.
    ASSERT_EQ(2u, list.length()); // vertices of one shape merge into one item
    MDagPath path;
    MObject comp;
    list.getDagPath(0, path, comp);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 5}), elements(comp));
    MStringArray strings;
    // The merged item still comes back as one string per range, so three strings cover two items.
    list.getSelectionStrings(strings);
    ASSERT_EQ(3u, strings.length());
    EXPECT_EQ(MString("plane.vtx[0:2]"), strings[0]);
    EXPECT_EQ(MString("plane.vtx[5]"), strings[1]);
    EXPECT_EQ(MString("info"), strings[2]);
    MObject dep;
    ASSERT_TRUE(list.getDependNode(1, dep));
    EXPECT_EQ(MString("info"), MFnDependencyNode(dep).name());
    EXPECT_FALSE(list.getDagPath(1, path)); // not a DAG item
}

TEST_F(SelectionTest, WeightsOnComponents) {
    MFnSingleIndexedComponent fn;
    // A new component with elements 4 and 9 carries no weights until one is set; reads before that
    // give influence 1.0.
    MObject comp = fn.create(MFn::kMeshVertComponent);
    fn.addElement(4);
    fn.addElement(9);
    EXPECT_FALSE(fn.hasWeights());
    EXPECT_FLOAT_EQ(1.0f, fn.weight(1).influence());
    // The weight index is a position in the element list, so 1 means element 9.
    ASSERT_TRUE(fn.setWeight(1, MWeight(0.7f, 0.0f)));
    EXPECT_TRUE(fn.hasWeights());
    EXPECT_FLOAT_EQ(0.7f, fn.weight(1).influence());
    EXPECT_FLOAT_EQ(1.0f, fn.weight(0).influence());
    MStatus s;
    // There are only two elements, so position 2 fails.
    fn.weight(2, &s);
    EXPECT_FALSE(s);
    // Asking for a non-component type gives an object that is not a component.
    EXPECT_FALSE(fn.create(MFn::kMesh).hasFn(MFn::kComponent));
}

TEST_F(SelectionTest, PlugsByName) {
    MSelectionList list;
    // Short names are accepted at each level and come back expanded to long names.
    ASSERT_TRUE(list.add("plane.t.tx"));
    ASSERT_TRUE(list.add("plane.ty"));
    ASSERT_TRUE(list.add("planeShape.worldMatrix[0]"));
    ASSERT_EQ(3u, list.length());
    MPlug p;
    ASSERT_TRUE(list.getPlug(0, p));
    EXPECT_EQ(MString("plane.translate.translateX"), p.name());
    ASSERT_TRUE(list.getPlug(2, p));
    EXPECT_TRUE(p.isElement());
    EXPECT_EQ(0u, p.logicalIndex());
}

TEST_F(SelectionTest, IteratorFiltersAndActiveSelectionAdjustments) {
    // The active list becomes the vertex on the shape, then info, then the plane transform: three
    // items.
    ASSERT_TRUE(MGlobal::selectByName("plane.vtx[1]", MGlobal::kReplaceList));
    ASSERT_TRUE(MGlobal::selectByName("info", MGlobal::kAddToList));
    ASSERT_TRUE(MGlobal::selectByName("plane", MGlobal::kAddToList));
    MSelectionList active;
    MGlobal::getActiveSelectionList(active);
    ASSERT_EQ(3u, active.length());

    std::vector<std::string> seen;
    // Only the vertex item matches the component filter, and its path is the shape.
    for (MItSelectionList it(active, MFn::kMeshVertComponent); !it.isDone(); it.next()) {
        MDagPath p;
        MObject c;
        it.getDagPath(p, c);
        seen.push_back(p.partialPathName().asChar());
        EXPECT_TRUE(it.hasComponents());
    }
    EXPECT_EQ(std::vector<std::string>{"planeShape"}, seen);
    int dagItems = 0;
    for (MItSelectionList it(active, MFn::kDagNode); !it.isDone(); it.next())
        ++dagItems;
    // The vertex item (through its shape) and the plane transform are DAG items; info is not.
    EXPECT_EQ(2, dagItems);

    MSelectionList drop;
    drop.add("info");
    MGlobal::setActiveSelectionList(drop, MGlobal::kRemoveFromList);
    MGlobal::getActiveSelectionList(active);
    EXPECT_EQ(2u, active.length());
    // The first XOR adds info back and the second removes it again, leaving two items.
    MGlobal::setActiveSelectionList(drop, MGlobal::kXORWithList);
    MGlobal::setActiveSelectionList(drop, MGlobal::kXORWithList);
    MGlobal::getActiveSelectionList(active);
    EXPECT_EQ(2u, active.length());
    // Deleted nodes leave the selection.
    mh::Scene::get().deleteNode(mh::Scene::get().findNode("plane"));
    MGlobal::getActiveSelectionList(active);
    EXPECT_EQ(0u, active.length());
}

TEST_F(SelectionTest, SelectionChangedEventRunsCallbacksUntilRemoved) {
    int calls = 0;
    MStatus s;
    // The data pointer is handed back to the callback, which counts each call in calls.
    MCallbackId id = MEventMessage::addEventCallback(
        "SelectionChanged", [](void* data) { ++*static_cast<int*>(data); }, &calls, &s);
    ASSERT_TRUE(s);
    // An unknown event name is rejected through the status argument.
    MEventMessage::addEventCallback(
        "NoSuchEvent", [](void*) {}, nullptr, &s);
    EXPECT_FALSE(s);

    MGlobal::selectByName("plane", MGlobal::kReplaceList);
    EXPECT_EQ(1, calls);
    // Adding an item that is already selected leaves the list unchanged, so the event does not
    // fire.
    MGlobal::selectByName("plane", MGlobal::kAddToList); // no change, no event
    EXPECT_EQ(1, calls);
    MGlobal::clearSelectionList();
    EXPECT_EQ(2, calls);
    ASSERT_TRUE(MMessage::removeCallback(id));
    MGlobal::selectByName("info", MGlobal::kReplaceList);
    EXPECT_EQ(2, calls);
    // An id that has already been removed cannot be removed again.
    EXPECT_FALSE(MMessage::removeCallback(id));
}

TEST_F(SelectionTest, DisplayedMessagesArePrintedAndRecorded) {
    testing::internal::CaptureStdout();
    MGlobal::displayError("Velane: bad thing");
    MGlobal::displayWarning("careful");
    MGlobal::displayInfo("note");
    std::string out = testing::internal::GetCapturedStdout();
    // Errors and warnings are printed wrapped with a prefix, while info prints plain. The recorded
    // text keeps the message without the wrapper.
    EXPECT_EQ("// Error: Velane: bad thing //\n// Warning: careful //\nnote\n", out);
    const auto& m = mh::Scene::get().messages();
    ASSERT_EQ(3u, m.size());
    EXPECT_EQ(mh::DisplayedMessage::Error, m[0].kind);
    EXPECT_EQ("careful", m[1].text);
}

} // namespace
