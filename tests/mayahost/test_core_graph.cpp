// Dependency graph of the stand-in host: sparse array plugs, connections, dirty propagation with
// compute on pull, internal attributes and the data block.
#include <gtest/gtest.h>

#include "core/scene.h"

#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMessageAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnStringData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPxNode.h>

#include <vector>

namespace {

// A node with an input that doubles into an output, a sparse array, a weightList-like compound
// array, a message input, a watched input and an internal string.
class GraphNode : public MPxNode {
public:
    // Attribute handles shared by every instance; initialize fills them in once per registration.
    static MObject input, output, arr, list, weights, msgIn, watched, watchOut, note;
    static MTypeId id;

    // Per-instance counters that the tests read back through px().
    int computeCalls = 0;
    // -1 means the watchOut branch of compute has not run since the sentinel was last set.
    int watchedWasDirty = -1;
    MString noteValue = "internal";
    int setInternalCalls = 0;

    // The output is computed as twice the pulled input (input 3 gives 6), then the plug is marked
    // clean so later reads skip compute. The watchOut branch only records whether watched is dirty
    // at that moment. It never reads watched, so it does not clean it. Any other plug gets
    // kUnknownParameter.
    MStatus compute(const MPlug& plug, MDataBlock& block) override {
        if (plug == output) {
            ++computeCalls;
            double in = block.inputValue(input).asDouble();
            block.outputValue(output).set(in * 2.0);
            block.setClean(plug);
            return MStatus::kSuccess;
        }
        if (plug == watchOut) {
            watchedWasDirty = block.isClean(watched) ? 0 : 1;
            block.setClean(plug);
            return MStatus::kSuccess;
        }
        return MStatus::kUnknownParameter;
    }
    // Appends "!" so a test can tell a value that came from the node apart from a value stored in
    // the data block.
    bool getInternalValue(const MPlug& plug, MDataHandle& handle) override {
        if (plug == note) {
            handle.set(noteValue + "!");
            return true;
        }
        return MPxNode::getInternalValue(plug, handle);
    }
    // Returning true tells the host the node kept the value itself, and the call is counted.
    bool setInternalValue(const MPlug& plug, const MDataHandle& handle) override {
        if (plug == note) {
            ++setInternalCalls;
            noteValue = handle.asString();
            return true;
        }
        return MPxNode::setInternalValue(plug, handle);
    }

    static void* creator() { return new GraphNode; }
    // weights is a float array made the child of the array compound list, which gives
    // list[v].weights[i]. Only top-level attributes are added in the loop; weights comes in
    // through list. The first failing addAttribute status is returned.
    static MStatus initialize() {
        MFnNumericAttribute n;
        input = n.create("input", "in", MFnNumericData::kDouble, 0.0);
        output = n.create("output", "out", MFnNumericData::kDouble, 0.0);
        // Output may not be written directly; it only changes through compute.
        n.setWritable(false);
        arr = n.create("arr", "ar", MFnNumericData::kDouble, 0.0);
        n.setArray(true);
        weights = n.create("weights", "w", MFnNumericData::kFloat, 0.0);
        n.setArray(true);
        watched = n.create("watched", "wa", MFnNumericData::kDouble, 0.0);
        watchOut = n.create("watchOut", "wo", MFnNumericData::kInt, 0);
        MFnCompoundAttribute c;
        list = c.create("list", "li");
        c.addChild(weights);
        c.setArray(true);
        MFnMessageAttribute m;
        msgIn = m.create("msgIn", "mi");
        MFnTypedAttribute t;
        MFnStringData sd;
        note = t.create("note", "no", MFnData::kString, sd.create(""));
        t.setInternal(true);
        for (MObject* a : {&input, &output, &arr, &list, &watched, &watchOut, &msgIn, &note}) {
            MStatus s = addAttribute(*a);
            if (!s)
                return s;
        }
        // These links make a change to input dirty output, and a change to watched dirty watchOut.
        attributeAffects(input, output);
        attributeAffects(watched, watchOut);
        return MStatus::kSuccess;
    }
};
MObject GraphNode::input, GraphNode::output, GraphNode::arr, GraphNode::list, GraphNode::weights, GraphNode::msgIn,
    GraphNode::watched, GraphNode::watchOut, GraphNode::note;
MTypeId GraphNode::id(0x7f001);

class GraphTest : public ::testing::Test {
protected:
    void SetUp() override {
        mh::Scene& s = mh::Scene::get();
        s.reset();
        if (!s.findType("graphNode")) {
            ASSERT_TRUE(s.registerPluginNode(
                "graphNode", GraphNode::id, [] { return static_cast<MPxNode*>(GraphNode::creator()); },
                GraphNode::initialize, MFn::kPluginDependNode, false, false, "", "test"));
        }
    }
    // Creates a node of the registered type under the requested name; a failed create is reported
    // as a test failure, and the handle is still returned.
    MObject make(const char* name) {
        MFnDependencyNode fn;
        MStatus s;
        MObject o = fn.create("graphNode", name, &s);
        EXPECT_TRUE(s);
        return o;
    }
    // Reaches the C++ instance behind a node so its counters can be read.
    static GraphNode* px(const MObject& o) { return static_cast<GraphNode*>(MFnDependencyNode(o).userNode()); }
};

TEST_F(GraphTest, SparseArrayLogicalAndPhysicalIndices) {
    MObject n = make("a");
    MPlug arr(n, GraphNode::arr);
    // The logical indices are written out of order (40, 7, 2). Physical order is sorted by logical
    // index, so it is 2, 7, 40.
    for (auto lv : {std::make_pair(40u, 3.0), std::make_pair(7u, 1.0), std::make_pair(2u, 2.0)})
        ASSERT_TRUE(arr.elementByLogicalIndex(lv.first).setDouble(lv.second));

    EXPECT_EQ(3u, arr.numElements());
    MIntArray idx;
    EXPECT_EQ(3u, arr.getExistingArrayAttributeIndices(idx));
    EXPECT_EQ(2, idx[0]);
    EXPECT_EQ(7, idx[1]);
    EXPECT_EQ(40, idx[2]);
    MPlug second = arr.elementByPhysicalIndex(1);
    EXPECT_EQ(7u, second.logicalIndex());
    EXPECT_DOUBLE_EQ(1.0, second.asDouble());
    EXPECT_TRUE(second.isElement());
    EXPECT_TRUE(second.array() == arr);
    MStatus s;
    // Only physical indices 0..2 exist, so index 3 fails.
    arr.elementByPhysicalIndex(3, &s);
    EXPECT_FALSE(s);
    // Reading an element that does not exist gives the default and does not create it.
    EXPECT_DOUBLE_EQ(0.0, arr.elementByLogicalIndex(5).asDouble());
    EXPECT_EQ(3u, arr.numElements());
    EXPECT_EQ(MString("a.arr[7]"), second.name());
}

// Physical indices follow the elements added between lookups (before, between and after the existing ones).
TEST_F(GraphTest, PhysicalIndexFollowsAddedElements) {
    MObject n = make("a");
    MPlug arr(n, GraphNode::arr);
    struct Step {
        unsigned add;
        std::vector<unsigned> order; // logical indices by physical index afterwards
    };
    const Step steps[] = {
        {10, {10}}, {20, {10, 20}}, {5, {5, 10, 20}}, {15, {5, 10, 15, 20}}, {30, {5, 10, 15, 20, 30}}};
    for (const Step& s : steps) {
        // The value is half the logical index, for example 15 gives 7.5, so each element's value
        // shows which logical index it belongs to.
        ASSERT_TRUE(arr.elementByLogicalIndex(s.add).setDouble(s.add * 0.5));
        ASSERT_EQ(arr.numElements(), s.order.size()) << "after " << s.add;
        for (unsigned p = 0; p < s.order.size(); ++p) {
            MPlug e = arr.elementByPhysicalIndex(p);
            EXPECT_EQ(e.logicalIndex(), s.order[p]) << "after " << s.add << ", physical " << p;
            EXPECT_DOUBLE_EQ(e.asDouble(), s.order[p] * 0.5) << "after " << s.add << ", physical " << p;
        }
        MStatus st;
        // Physical index equal to the element count is one past the end and must fail.
        arr.elementByPhysicalIndex(static_cast<unsigned>(s.order.size()), &st);
        EXPECT_FALSE(st) << "after " << s.add;
    }
}

TEST_F(GraphTest, NestedArrayRepointedThroughAncestorIndex) {
    MObject n = make("a");
    // The way a skin writer addresses list[v].weights[i]: one plug re-pointed per vertex and influence.
    MPlug w(n, GraphNode::weights);
    ASSERT_TRUE(w.selectAncestorLogicalIndex(3, GraphNode::list));
    MPlug e = w.elementByLogicalIndex(5);
    ASSERT_TRUE(e.setFloat(0.5f));
    // kNullObj selects the index of this plug's own array: list[3] is kept and weights[5] becomes
    // weights[9].
    ASSERT_TRUE(e.selectAncestorLogicalIndex(9, MObject::kNullObj));
    ASSERT_TRUE(e.setFloat(0.25f));
    EXPECT_EQ(MString("a.list[3].weights[9]"), e.name());

    MPlug list(n, GraphNode::list);
    MIntArray verts;
    list.getExistingArrayAttributeIndices(verts);
    ASSERT_EQ(1u, verts.length());
    EXPECT_EQ(3, verts[0]);
    MPlug ws = list.elementByLogicalIndex(3).child(GraphNode::weights);
    MIntArray infl;
    ws.getExistingArrayAttributeIndices(infl);
    // Both writes went under list[3], so that element holds influences 5 and 9. Physical index 1
    // is 9, holding 0.25.
    ASSERT_EQ(2u, infl.length());
    EXPECT_FLOAT_EQ(0.5f, ws.elementByLogicalIndex(5).asFloat());
    EXPECT_FLOAT_EQ(0.25f, ws.elementByPhysicalIndex(1).asFloat());
    // A plug whose ancestor index was never chosen cannot be written.
    MPlug unresolved = MPlug(n, GraphNode::weights).elementByLogicalIndex(1);
    EXPECT_FALSE(unresolved.setFloat(1.0f));
}

TEST_F(GraphTest, ConnectionsReportedByDirection) {
    MObject a = make("a"), b = make("b"), c = make("c");
    mh::Scene& s = mh::Scene::get();
    MPlug aOut(a, GraphNode::output), bIn(b, GraphNode::input), cIn(c, GraphNode::input);
    ASSERT_TRUE(s.connect(aOut.ref(), bIn.ref()));
    ASSERT_TRUE(s.connect(aOut.ref(), cIn.ref()));
    MPlug aMsg = MFnDependencyNode(a).findPlug("message", true);
    ASSERT_TRUE(s.connect(aMsg.ref(), MPlug(b, GraphNode::msgIn).ref()));

    MPlugArray p;
    // The arguments to connectedTo are (as destination, as source). bIn has one source, a.output.
    EXPECT_TRUE(bIn.connectedTo(p, true, false));
    ASSERT_EQ(1u, p.length());
    EXPECT_TRUE(p[0] == aOut);
    EXPECT_FALSE(bIn.connectedTo(p, false, true));
    EXPECT_EQ(0u, p.length());
    EXPECT_TRUE(aOut.connectedTo(p, false, true));
    // Destinations of a fan-out come back in the order the connections were made.
    ASSERT_EQ(2u, p.length());
    EXPECT_TRUE(p[0] == bIn);
    EXPECT_TRUE(p[1] == cIn);
    EXPECT_FALSE(aOut.connectedTo(p, true, false));
    EXPECT_TRUE(aOut.isSource());
    EXPECT_FALSE(aOut.isDestination());

    // A destination takes one input; a message only connects to a message.
    MObject d = make("d");
    // b.input already has a source; a second one is refused.
    EXPECT_FALSE(s.connect(MPlug(d, GraphNode::output).ref(), bIn.ref()));
    // A message plug only connects to a message attribute, and input is a double.
    EXPECT_FALSE(s.connect(aMsg.ref(), MPlug(d, GraphNode::input).ref()));
    // The third argument makes the new connection replace b.input's existing source.
    EXPECT_TRUE(s.connect(MPlug(d, GraphNode::output).ref(), bIn.ref(), true));
    EXPECT_TRUE(bIn.connectedTo(p, true, false));
    EXPECT_TRUE(p[0] == MPlug(d, GraphNode::output));

    EXPECT_TRUE(s.disconnect(MPlug(d, GraphNode::output).ref(), bIn.ref()));
    EXPECT_FALSE(bIn.isConnected());
    // Disconnecting a pair that is no longer connected reports kNotFound rather than success.
    EXPECT_EQ(MStatus::kNotFound, s.disconnect(MPlug(d, GraphNode::output).ref(), bIn.ref()).statusCode());
}

TEST_F(GraphTest, ComputeRunsOnPullAfterDirtyingChange) {
    MObject a = make("a"), b = make("b");
    mh::Scene& s = mh::Scene::get();
    MPlug aIn(a, GraphNode::input), aOut(a, GraphNode::output), bIn(b, GraphNode::input), bOut(b, GraphNode::output);
    ASSERT_TRUE(aIn.setDouble(3.0));
    ASSERT_TRUE(s.connect(aOut.ref(), bIn.ref()));

    // Pull chain: a.input 3 gives a.output 6, which flows into b.input and gives b.output 12. Each
    // node computes once.
    EXPECT_DOUBLE_EQ(12.0, bOut.asDouble());
    EXPECT_EQ(1, px(a)->computeCalls);
    EXPECT_EQ(1, px(b)->computeCalls);
    // Clean outputs are not recomputed.
    EXPECT_DOUBLE_EQ(12.0, bOut.asDouble());
    EXPECT_EQ(1, px(b)->computeCalls);
    // A change upstream dirties the chain; nothing runs until something reads.
    ASSERT_TRUE(aIn.setDouble(5.0));
    EXPECT_EQ(1, px(b)->computeCalls);
    EXPECT_DOUBLE_EQ(20.0, bOut.asDouble());
    EXPECT_EQ(2, px(a)->computeCalls);
    // Several writes before a read: the read sees the last one.
    ASSERT_TRUE(aIn.setDouble(6.0));
    ASSERT_TRUE(aIn.setDouble(7.0));
    // 7 doubles to 14 at a and 28 at b; the earlier write of 6 is never seen.
    EXPECT_DOUBLE_EQ(28.0, bOut.asDouble());
    ASSERT_TRUE(aIn.setDouble(5.0));
    // A connected destination cannot be set; after disconnecting it keeps the last value.
    EXPECT_FALSE(bIn.setDouble(1.0));
    ASSERT_TRUE(s.disconnect(aOut.ref(), bIn.ref()));
    // b.input keeps 10, the value a.output holds for the last input 5.
    EXPECT_DOUBLE_EQ(10.0, bIn.asDouble());
    ASSERT_TRUE(bIn.setDouble(1.0));
    // Once unconnected the input is writable again: 1 doubles to 2.
    EXPECT_DOUBLE_EQ(2.0, bOut.asDouble());
}

TEST_F(GraphTest, DataBlockSeesDirtyInputWhenUpstreamChanges) {
    MObject a = make("a"), b = make("b");
    mh::Scene& s = mh::Scene::get();
    MPlug wo(b, GraphNode::watchOut);
    // Pulling watchOut runs compute, which records the state of watched.
    wo.asInt();
    EXPECT_EQ(0, px(b)->watchedWasDirty); // nothing connected: input clean
    // The new connection dirties watched, so the next compute sees it dirty.
    ASSERT_TRUE(s.connect(MPlug(a, GraphNode::output).ref(), MPlug(b, GraphNode::watched).ref()));
    wo.asInt();
    EXPECT_EQ(1, px(b)->watchedWasDirty);
    // Reading the input cleans it; the next upstream change dirties it again.
    MPlug(b, GraphNode::watched).asDouble();
    MPlug(a, GraphNode::input).setDouble(1.0);
    px(b)->watchedWasDirty = -1;
    wo.asInt();
    EXPECT_EQ(1, px(b)->watchedWasDirty);
}

TEST_F(GraphTest, InternalAttributeRoutesThroughNode) {
    MObject a = make("a");
    MPlug note(a, GraphNode::note);
    // The stored value is "internal", and getInternalValue adds "!".
    EXPECT_EQ(MString("internal!"), note.asString());
    ASSERT_TRUE(note.setString("stored"));
    EXPECT_EQ(1, px(a)->setInternalCalls);
    EXPECT_EQ(MString("stored"), px(a)->noteValue);
    EXPECT_EQ(MString("stored!"), note.asString());
    // The node handled the write, so the data block was not written.
    const mh::Value* v = mh::Scene::get().slotFor(note.ref(), false);
    EXPECT_TRUE(!v || !v->assigned);
}

TEST_F(GraphTest, FindPlugAndAttributesByName) {
    MObject a = make("a");
    MFnDependencyNode fn(a);
    MStatus s;
    // A plug is found by the short name "out", and it compares equal to the attribute handle.
    EXPECT_TRUE(fn.findPlug("out", true, &s) == GraphNode::output);
    EXPECT_TRUE(s);
    fn.findPlug("nothing", true, &s);
    EXPECT_FALSE(s);
    EXPECT_EQ(MString("graphNode"), fn.typeName());
    EXPECT_EQ(GraphNode::id, fn.typeId());
    EXPECT_NE(nullptr, fn.userNode());
    EXPECT_TRUE(a.hasFn(MFn::kDependencyNode));
    EXPECT_TRUE(a.hasFn(MFn::kPluginDependNode));
    EXPECT_FALSE(a.hasFn(MFn::kDagNode));
    // Names stay unique.
    MObject b = make("a");
    // A name that is already taken gets a numeric suffix: the second "a" becomes "a1".
    EXPECT_EQ(MString("a1"), MFnDependencyNode(b).name());
    // setName returns the name actually given, and it cannot be "a" while the first node holds it;
    // the first node keeps its name.
    EXPECT_NE(MString("a"), MFnDependencyNode(b).setName("a"));
    EXPECT_EQ(MString("a"), fn.name());
}

} // namespace
