// vln2Tools in-process against the linked plug-in: how options are read, what flood, closest joint and
// unify do to a layer, and that undo and redo give back exactly the layer data and skin weights.
#include "host/skin_cluster_access.h"
#include "paint/core/paint_settings.h"

#include "../plugin/linked_plugin_test.h"

#include "tool_calls.h"

#include <maya/MFnMesh.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

namespace {

// A 4 x 4 plane in x and z, one unit between vertices (x, z in -2 .. 2), skinned to a chain
// j0 (-2, 0, 0) -> j1 (0, 0, 0) -> j2 (2, 0, 0) with a second child of j1, j3 (0, 0, 2).
const int kVerts = 25;
// Four influences, one per joint in the order j0, j1, j2, j3. rows() reads influence columns "0"
// .. "3" on that basis, and the JSON cases name influences by these indices.
const int kInfluences = 4;

// Runs MEL and returns the whole result, so a test can inspect ok and error after a call that is
// meant to fail.
script::Run mel(const std::string& text) { return script::melShowingErrors(text); }
// Used for calls expected to succeed; the string it returns is the command's result, as the
// transfer and list queries show.
std::string ok(const std::string& cmd) { return script::okShowingErrors(cmd); }

// Builds the MEL command text that runs vln2Tools with the given JSON. Callers pass the text on to
// ok or mel.
std::string tools(const std::string& json) { return toolcalls::mel(json); }

using Rows = std::vector<std::vector<double>>; // [vertex][influence]

// Snapshot of everything a tool call may touch: layers 1 and 2 and the skin weights. operator==
// compares doubles exactly, so an undo that restores values only approximately fails the
// comparison.
struct State {
    std::map<int, Rows> rows; // layers 1 and 2
    // Keyed by layer. An empty vector means the layer has no mask or dq channel at all, which
    // differs from an all-zero channel.
    std::map<int, std::vector<double>> mask, dq;
    std::vector<double> skin;
    bool operator==(const State& o) const { return rows == o.rows && mask == o.mask && dq == o.dq && skin == o.skin; }
};

class ToolsCommandTest : public LinkedPluginTest {
public:
    // Resets the shared paint settings so no test inherits another's. Soft selection is switched
    // off, so a selection is hard unless a test turns it on. The plane gets 4 x 4 faces, which
    // gives the 25 vertices kVerts expects.
    void SetUp() override {
        velane::paintSettings() = velane::PaintSettings();
        ok("file -new -f");
        ok("softSelect -sse 0");
        ok("polyPlane -w 4 -h 4 -sx 4 -sy 4 -n pl");
        script::skinWithBaseAndTop(
            "pl", "joint -p -2 0 0 -n j0; joint -p 0 0 0 -n j1; joint -p 2 0 0 -n j2; select j1; joint -p 0 0 2 -n j3",
            "j0 j1 j2 j3", 4);
        ok("select -cl");
        // Flushed so an undo in a test can never step back into the scene setup.
        mh::UndoQueue::get().flush();
        readPositions();
    }

    // Caches each vertex's (x, z) in object space so tests can find vertices by grid position. The
    // ASSERTs stop the fixture early if the mesh is missing or has the wrong vertex count.
    void readPositions() {
        MSelectionList sel;
        sel.add("pl");
        MDagPath path;
        ASSERT_TRUE(sel.getDagPath(0, path));
        ASSERT_TRUE(velane::findNonIntermediateShape(path));
        MPointArray points;
        ASSERT_TRUE(MFnMesh(path).getPoints(points, MSpace::kObject));
        ASSERT_EQ(points.length(), static_cast<unsigned>(kVerts));
        positions.clear();
        for (unsigned i = 0; i < points.length(); ++i)
            positions.push_back({points[i].x, points[i].z});
    }

    // The vertex at (x, z).
    int vertexAt(double x, double z) const {
        // Linear search with a tight tolerance; this works because every grid coordinate is a
        // whole number.
        for (int v = 0; v < kVerts; ++v)
            if (std::fabs(positions[v][0] - x) < 1e-9 && std::fabs(positions[v][1] - z) < 1e-9)
                return v;
        // On a miss the failure is recorded and vertex 0 is returned, so the test keeps running
        // instead of indexing out of range.
        ADD_FAILURE() << "no vertex at " << x << ", " << z;
        return 0;
    }

    std::vector<double> values(int layer, const std::string& target) {
        return script::layerValues("pl", layer, target);
    }

    // Assembles a [vertex][influence] table one influence column at a time. Entries a column does
    // not supply stay 0, so a layer that was never painted reads as all zeros rather than as
    // empty.
    Rows rows(int layer) {
        Rows out(kVerts, std::vector<double>(kInfluences, 0.0));
        for (int i = 0; i < kInfluences; ++i) {
            const std::vector<double> column = values(layer, std::to_string(i));
            // Bounded by the column size, because a column may hold fewer than kVerts values or
            // none.
            for (int v = 0; v < kVerts && v < static_cast<int>(column.size()); ++v)
                out[v][i] = column[v];
        }
        return out;
    }

    // Only layers 1 and 2 are captured; mask and dq are kept as read, empty or not.
    State state() {
        State s;
        for (int layer : {1, 2}) {
            s.rows[layer] = rows(layer);
            s.mask[layer] = values(layer, "mask");
            s.dq[layer] = values(layer, "dq");
        }
        s.skin = script::skinWeights("sk", "pl", kVerts);
        return s;
    }

    // Selects vertices (soft selection as it is set).
    void selectVertices(const std::vector<int>& vertices) {
        // -r replaces the selection. Whether neighbours get partial weight depends on the
        // softSelect state the test has set.
        std::string cmd = "select -r";
        for (int v : vertices)
            cmd += " pl.vtx[" + std::to_string(v) + "]";
        ok(cmd);
    }

    // Runs a tool through MEL and checks that undo and redo give back exactly the data before and after.
    void checkUndoRedo(const std::string& json, bool changesWeights = true) {
        // Flushed first so that the undo below reverts this one tool call and nothing earlier.
        mh::UndoQueue::get().flush();
        const State before = state();
        ok(tools(json));
        const State after = state();
        // Some field must change; otherwise undo and redo would compare trivially equal states.
        EXPECT_FALSE(after == before) << json << " changed nothing";
        // False for calls that change only a mask or dq channel, where neither the rows nor the
        // skin are expected to move.
        if (changesWeights) {
            EXPECT_NE(after.rows, before.rows) << json << " changed no weights";
            EXPECT_NE(after.skin, before.skin) << json << " changed no skin weights";
        }
        ok("undo");
        EXPECT_TRUE(state() == before) << "undo of " << json;
        ok("redo");
        EXPECT_TRUE(state() == after) << "redo of " << json;
        // A second undo after redo checks that redo left an undo record that still restores the
        // earlier state.
        ok("undo");
        EXPECT_TRUE(state() == before) << "second undo of " << json;
    }

    // Indexed by vertex; filled by readPositions in SetUp.
    std::vector<std::array<double, 2>> positions;
};

// extra is appended after the layer, so it must begin with a comma. For example,
// layerJson("floodWeights", ", \"mode\": 1") gives {"tool": "floodWeights", "target": "pl",
// "layer": 2, "mode": 1}.
std::string layerJson(const std::string& tool, const std::string& extra = std::string()) {
    return "{\"tool\": \"" + tool + "\", \"target\": \"pl\", \"layer\": 2" + extra + "}";
}

// Each case runs through toolcalls::direct to read the MStatus code, then checks the error
// messages shown for the case's text.
TEST_F(ToolsCommandTest, RefusedCallsReturnTheirStatusShowTheReasonAndChangeNothing) {
    const State before = state();
    struct Case {
        std::string json;
        MStatus::MStatusCode code;
        const char* shown;
    };
    const Case cases[] = {
        {"{\"tool\": \"floodWeights\"", MStatus::kInvalidParameter, "not valid JSON"},
        {"[1, 2]", MStatus::kInvalidParameter, "must be a JSON object"},
        {"{\"tool\": \"x\", \"target\": \"pl\", \"layer\": 2}", MStatus::kInvalidParameter, "unknown tool \"x\""},
        {"{\"target\": \"pl\", \"layer\": 2}", MStatus::kInvalidParameter, "\"tool\" must name a tool"},
        {"{\"tool\": \"floodWeights\", \"target\": \"pl\", \"mode\": 1, \"intensity\": 1, \"influence\": 1}",
         MStatus::kInvalidParameter, "\"layer\" is required"},
        {"{\"tool\": \"floodWeights\", \"target\": \"pl\", \"layer\": 9}", MStatus::kInvalidParameter,
         "no layer with id 9"},
        {"{\"tool\": \"unifyWeights\", \"target\": \"pl\", \"layer\": 0}", MStatus::kInvalidParameter,
         "no layer with id 0"},
        {"{\"tool\": \"unifyWeights\", \"target\": \"nothing\", \"layer\": 2}", MStatus::kFailure,
         "\"nothing\" is not a mesh with layers"},
        {"{\"tool\": \"unifyWeights\", \"target\": 3, \"layer\": 2}", MStatus::kFailure, "\"target\" must name"},
        {"{\"tool\": \"unifyWeights\", \"target\": \"-reference-mesh-\", \"layer\": 2}", MStatus::kFailure,
         "no JSON weights file has been imported"},
        {layerJson("floodWeights", ", \"mode\": 1, \"intensity\": 1, \"influence\": \"abc\""), MStatus::kFailure,
         "invalid paint target \"abc\""},
        {layerJson("floodWeights", ", \"mode\": 1.5, \"intensity\": 1, \"influence\": 1"), MStatus::kInvalidParameter,
         "\"mode\" must be a whole number"},
        {layerJson("floodWeights", ", \"mode\": 1, \"intensity\": \"1\", \"influence\": 1"), MStatus::kInvalidParameter,
         "\"intensity\" must be a number"},
        {layerJson("floodWeights", ", \"mode\": 1, \"intensity\": 1, \"influence\": 7"), MStatus::kInvalidParameter,
         "7 is not an influence"},
        {layerJson("floodWeights", ", \"mode\": 1, \"intensity\": 1, \"influence\": [1]"), MStatus::kInvalidParameter,
         "\"influence\" must be \"mask\", \"dq\" or an influence index"},
        {layerJson("closestJoint", ", \"influences\": \"0,1\""), MStatus::kInvalidParameter,
         "\"influences\" must be an array"},
        {layerJson("closestJoint", ", \"influences\": [1, 9]"), MStatus::kInvalidParameter, "9 is not an influence"},
    };
    for (const Case& c : cases) {
        // Cleared per case so the shown text belongs to this call alone.
        mh::Scene::get().clearMessages();
        const MStatus status = toolcalls::direct(c.json);
        EXPECT_EQ(status.statusCode(), c.code) << c.json;
        std::string shown;
        for (const mh::DisplayedMessage& m : mh::Scene::get().messages())
            if (m.kind == mh::DisplayedMessage::Error)
                shown += m.text;
        EXPECT_NE(shown.find(c.shown), std::string::npos) << c.json << " showed: " << shown;
        // rfind at position 0 tests a prefix: every error message must start with the command
        // name.
        EXPECT_EQ(shown.rfind("vln2Tools: ", 0), 0u) << shown;
    }
    // Through MEL the failure prints as an error and nothing enters the undo queue.
    script::Run r = mel(tools("{\"tool\": \"x\"}"));
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("vln2Tools: unknown tool \"x\""), std::string::npos) << r.error;
    // before was taken ahead of every case, so this checks that none of the refused calls left any
    // change behind.
    EXPECT_TRUE(state() == before);
}

// Each case floods the empty layer 2 with no selection, checks the result, then undoes and checks
// that the layer is empty again. This makes the cases independent and also exercises undo once per
// case.
TEST_F(ToolsCommandTest, FloodReadsItsOptionsByTheirRules) {
    // What layer 2 (empty) holds after one flood with the given options.
    struct Case {
        const char* options;
        std::function<void(ToolsCommandTest&)> check;
    };
    // Expects influence `influence` to hold `value` on all 25 vertices and every other influence
    // to hold 0. With the selection cleared in SetUp, the flood reaches every vertex.
    auto columnIs = [](int influence, double value) {
        return [influence, value](ToolsCommandTest& t) {
            const Rows r = t.rows(2);
            for (int v = 0; v < kVerts; ++v)
                for (int i = 0; i < kInfluences; ++i)
                    ASSERT_NEAR(r[v][i], i == influence ? value : 0.0, 1e-6) << "vertex " << v << " influence " << i;
        };
    };
    // Checks that a mask or dq channel exists on layer 2 with all 25 entries equal to value.
    auto channelIs = [](const char* channel, double value) {
        return [channel, value](ToolsCommandTest& t) {
            const std::vector<double> c = t.values(2, channel);
            ASSERT_EQ(c.size(), static_cast<size_t>(kVerts)) << channel;
            for (double x : c)
                ASSERT_NEAR(x, value, 1e-6) << channel;
        };
    };
    // Layer 2 as SetUp leaves it: zero weights and no mask channel.
    auto unchanged = [](ToolsCommandTest& t) {
        EXPECT_EQ(t.rows(2), Rows(kVerts, std::vector<double>(kInfluences, 0.0)));
        EXPECT_TRUE(t.values(2, "mask").empty());
    };
    // The accepted forms of influence are a whole number, a numeric string, or 3.0. Both null and
    // a missing key mean no target.
    const Case cases[] = {
        {"", unchanged}, // mode 0, no target, no iterations: nothing to do
        {", \"mode\": 1, \"intensity\": 0.5, \"influence\": 3", unchanged},  // iterations missing: none run
        {", \"mode\": 1, \"intensity\": 0.5, \"iterations\": 1", unchanged}, // no influence: no target
        {", \"mode\": 1, \"intensity\": 0.5, \"iterations\": 1, \"influence\": null", unchanged},
        {", \"mode\": 1, \"intensity\": 0.5, \"iterations\": 1, \"influence\": 3", columnIs(3, 0.5)},
        {", \"mode\": 1, \"intensity\": 0.5, \"iterations\": 1, \"influence\": \"3\"", columnIs(3, 0.5)},
        {", \"mode\": 1.0, \"intensity\": 0.5, \"iterations\": 1, \"influence\": 3.0", columnIs(3, 0.5)},
        {", \"mode\": 1, \"intensity\": 0.25, \"iterations\": 1, \"influence\": \"mask\"", channelIs("mask", 0.25)},
        {", \"mode\": 1, \"intensity\": 0.75, \"iterations\": 1, \"influence\": \"dq\"", channelIs("dq", 0.75)},
        // Add starts every iteration from the values at the start: three iterations add 0.1 once.
        {", \"mode\": 2, \"intensity\": 0.1, \"iterations\": 3, \"influence\": 1", columnIs(1, 0.1)},
        // A huge count on a mode that starts from the same values each time finishes at once.
        {", \"mode\": 2, \"intensity\": 0.1, \"iterations\": 2147483647, \"influence\": 1", columnIs(1, 0.1)},
        {", \"mode\": 2, \"intensity\": 0.2, \"iterations\": 2147483647, \"influence\": \"mask\"",
         channelIs("mask", 0.2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        ok(tools(layerJson("floodWeights", c.options)));
        c.check(*this);
        ok("undo");
        unchanged(*this);
    }
}

// Only a JSON boolean true turns mirroring on; the number 1 and the string "true" leave it off.
TEST_F(ToolsCommandTest, FloodMirrorsOnlyForJsonTrue) {
    // The list pairs influences two by two, (0, 2), (2, 0), (1, 1), (3, 3). That is why a mirrored
    // flood of influence 0 lands on influence 2 below.
    ok("vln2Layers -cmm -im \"0,2,2,0,1,1,3,3\" pl");
    // The left columns x = -2 and x = -1 are selected, 10 vertices. Their mirror images are the
    // columns x = 1 and x = 2.
    std::vector<int> left;
    for (int v = 0; v < kVerts; ++v)
        if (positions[v][0] < -0.5)
            left.push_back(v);
    selectVertices(left);
    for (const char* mirror : {"true", "1", "\"true\""}) {
        SCOPED_TRACE(mirror);
        ok(tools(layerJson("floodWeights", ", \"mode\": 1, \"intensity\": 1, \"iterations\": 1, \"influence\": 0, "
                                           "\"mirror\": " +
                                               std::string(mirror))));
        const Rows r = rows(2);
        for (int v = 0; v < kVerts; ++v) {
            const double x = positions[v][0];
            EXPECT_NEAR(r[v][0], x < -0.5 ? 1.0 : 0.0, 1e-6) << v;
            // The middle column x = 0 is neither selected nor a mirror image, so it gets nothing
            // on either influence.
            const bool mirrored = std::string(mirror) == "true" && x > 0.5;
            EXPECT_NEAR(r[v][2], mirrored ? 1.0 : 0.0, 1e-6) << v;
        }
        ok("undo");
    }
}

// Every vertex gets its whole weight on exactly one listed influence. The expected pairs pin down
// which one for chosen positions, including ties and influences left out of the list.
TEST_F(ToolsCommandTest, ClosestJointGivesEachVertexTheJointOfItsNearestBone) {
    struct Case {
        const char* influences;
        // (x, z) -> the influence the vertex goes to
        std::vector<std::pair<std::array<double, 2>, int>> expected;
    };
    const Case cases[] = {
        // j0's bone runs to j1; j1 has two bones (to j2 and to j3); j2 and j3 are points.
        {"[0, 1, 2, 3]",
         {{{-1, -1}, 0}, {{-2, 2}, 0}, {{1, 1}, 1}, {{1, -2}, 1}, {{0, 1}, 1}, {{-1, 2}, 3}, {{2, 2}, 2}, {{2, 0}, 2}}},
        // (2, 2) lies as far from j2 as from j3: the one listed first wins.
        {"[0, 1, 3, 2]", {{{2, 2}, 3}, {{2, 0}, 2}, {{0, 2}, 3}}},
        // Beyond the end of j0's bone on its axis, (2, 0) is 4 from j0 (the whole projection), not 2: j3 (2.83) wins.
        {"[0, 3]", {{{2, 0}, 3}, {{-1, 0}, 0}, {{0, 0}, 0}}},
        // Other elements than whole numbers are skipped.
        {"[0, \"1\", 1.5, -1, 3]", {{{2, 0}, 3}, {{-1, 0}, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.influences);
        ok(tools(layerJson("closestJoint", std::string(", \"influences\": ") + c.influences)));
        const Rows r = rows(2);
        for (int v = 0; v < kVerts; ++v) {
            double total = 0.0;
            for (double w : r[v])
                total += w;
            // Exact comparison holds because a single weight of 1.0 and three zeros sum to 1.0
            // with no rounding.
            EXPECT_EQ(total, 1.0) << "every vertex goes to one joint: " << v;
        }
        for (const auto& [at, influence] : c.expected) {
            const int v = vertexAt(at[0], at[1]);
            EXPECT_EQ(r[v][influence], 1.0) << "vertex at " << at[0] << ", " << at[1];
        }
        ok("undo");
    }
}

// Soft selection with falloff distance 2 around (1, 1). Each affected vertex's row becomes (1 - s)
// * base + s * its joint's unit row, where s is its soft weight. For example, a neighbour with s =
// 0.5 keeps half its base row and gains 0.5 on its joint.
TEST_F(ToolsCommandTest, ClosestJointBlendsBySelectionAndTouchesOnlySelectedVertices) {
    const Rows base = rows(1);
    const int centre = vertexAt(1, 1);
    ok("softSelect -sse 1 -ssd 2");
    selectVertices({centre});
    ok(tools("{\"tool\": \"closestJoint\", \"target\": \"pl\", \"layer\": 1, \"influences\": [0, 1, 2, 3]}"));
    const Rows r = rows(1);
    // Around (1, 1): the centre weighs 1 and goes to j1, its four edge neighbours weigh 0.5 and go to
    // j1, j2 (the point at 2, 0) and j3 (the point at 0, 2).
    std::map<int, std::pair<double, int>> expected{{centre, {1.0, 1}},
                                                   {vertexAt(0, 1), {0.5, 1}},
                                                   {vertexAt(1, 0), {0.5, 1}},
                                                   {vertexAt(2, 1), {0.5, 2}},
                                                   {vertexAt(1, 2), {0.5, 3}}};
    for (int v = 0; v < kVerts; ++v) {
        const double dx = positions[v][0] - 1.0, dz = positions[v][1] - 1.0;
        // At a distance of 2 or more the soft weight is zero, so these rows must equal the base
        // exactly.
        if (std::sqrt(dx * dx + dz * dz) >= 2.0) {
            EXPECT_EQ(r[v], base[v]) << "vertex " << v << " lies outside the selection";
            continue;
        }
        if (!expected.count(v))
            continue; // the diagonal ring: blended by its soft weight like the others
        const auto [s, joint] = expected[v];
        for (int i = 0; i < kInfluences; ++i)
            EXPECT_NEAR(r[v][i], (1.0 - s) * base[v][i] + s * (i == joint ? 1.0 : 0.0), 1e-6)
                << "vertex " << v << " influence " << i;
    }
}

// The first call nests the arrays in "tool", where they are refused as not naming a tool. The
// second nests them in an unknown key, which is ignored, so closestJoint still runs and changes
// layer 2.
TEST_F(ToolsCommandTest, DeeplyNestedOptionsAreReadWithoutRunningOutOfStack) {
    // A million nested arrays: the parser must not go one call deeper per level.
    const std::string deep = std::string(1000000, '[') + std::string(1000000, ']');
    EXPECT_EQ(toolcalls::direct("{\"tool\": " + deep + "}").statusCode(), MStatus::kInvalidParameter);
    const State before = state();
    EXPECT_TRUE(toolcalls::direct(
        "{\"tool\": \"closestJoint\", \"target\": \"pl\", \"layer\": 2, \"influences\": [0, 1], \"extra\": " + deep +
        "}"));
    EXPECT_NE(state().rows, before.rows);
}

// The export and import make pl's layers into the reference mesh. closestJoint then paints the
// reference's layers 1 and 2, and transfer brings them back for reading.
TEST_F(ToolsCommandTest, ClosestJointOnTheReferenceMeshKeepsToTheListedInfluences) {
    // The reference mesh has no skinCluster, so no joint positions: every vertex goes to the first
    // influence listed, never to one that was not asked for.
    const std::string file = ::testing::TempDir() + "velane_closest_reference.json";
    ok(tools("{\"tool\": \"exportJsonFile\", \"target\": \"pl\", \"file\": \"" + file + "\"}"));
    ok(tools("{\"tool\": \"importJsonFile\", \"file\": \"" + file + "\"}"));
    // Removed right after the import, which has already read the file.
    std::remove(file.c_str());
    const struct {
        int layer;
        const char* influences;
        int expected;
    } cases[] = {{1, "[2]", 2}, {2, "[3, 1]", 3}};
    for (const auto& c : cases)
        EXPECT_TRUE(toolcalls::direct("{\"tool\": \"closestJoint\", \"target\": \"-reference-mesh-\", \"layer\": " +
                                      std::to_string(c.layer) + ", \"influences\": " + c.influences + "}"))
            << c.influences;
    // Back onto the plane (same geometry) as layers 3 and 4, where the weights can be read.
    ok(tools("{\"tool\": \"transfer\", \"target\": \"pl\", \"source\": \"-reference-mesh-\", "
             "\"influencesMapping\": [0, 0, 1, 1, 2, 2, 3, 3]}"));
    for (const auto& c : cases) {
        // Transfer appends the copies after pl's own two layers, so the reference's layer n is
        // read as pl's layer n + 2.
        const Rows r = rows(c.layer + 2);
        for (int v = 0; v < kVerts; ++v)
            for (int i = 0; i < kInfluences; ++i)
                EXPECT_NEAR(r[v][i], i == c.expected ? 1.0 : 0.0, 1e-6)
                    << c.influences << ": vertex " << v << " influence " << i;
    }
}

// Selected vertices move toward an influence-wise average by overallEffect: effect * avg + (1 -
// effect) * base. For example, effect 0.5 gives halfway between base and average. Unselected
// vertices must stay exactly as they were.
TEST_F(ToolsCommandTest, UnifyAveragesEachSelectedIslandOrAllOfThemTogether) {
    // Two corners of the plane, four vertices each, with no edge between them.
    const std::vector<int> a = {vertexAt(-2, -2), vertexAt(-1, -2), vertexAt(-2, -1), vertexAt(-1, -1)};
    const std::vector<int> b = {vertexAt(2, 2), vertexAt(1, 2), vertexAt(2, 1), vertexAt(1, 1)};
    std::vector<int> both = a;
    both.insert(both.end(), b.begin(), b.end());
    const Rows base = rows(1);
    // Sums each influence over the group, then divides by the grand total, so the averaged row
    // sums to 1 even if the rows themselves do not.
    auto average = [&](const std::vector<int>& group) {
        std::vector<double> sum(kInfluences, 0.0);
        double total = 0.0;
        for (int v : group)
            for (int i = 0; i < kInfluences; ++i) {
                sum[i] += base[v][i];
                total += base[v][i];
            }
        for (double& x : sum)
            x /= total;
        return sum;
    };
    selectVertices(both);
    struct Case {
        const char* options;
        double effect;
        bool single;
    };
    // Only a JSON true enables singleClusterMode, and only a number sets overallEffect. A string
    // falls back to the default, and values beyond 0 .. 1 are clamped.
    const Case cases[] = {
        {"", 1.0, false},
        {", \"overallEffect\": 1", 1.0, false},
        {", \"overallEffect\": 0.5", 0.5, false},
        {", \"overallEffect\": 0", 0.0, false},
        {", \"overallEffect\": 0.0", 0.0, false},
        {", \"overallEffect\": \"0\"", 1.0, false}, // not a number: the default
        {", \"overallEffect\": 2", 1.0, false},     // beyond 0 .. 1: clamped
        {", \"overallEffect\": -0.5", 0.0, false},
        {", \"singleClusterMode\": true", 1.0, true},
        {", \"singleClusterMode\": 1", 1.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        ok(tools("{\"tool\": \"unifyWeights\", \"target\": \"pl\", \"layer\": 1" + std::string(c.options) + "}"));
        const Rows r = rows(1);
        for (const std::vector<int>* group : {&a, &b}) {
            // In single-cluster mode both islands move toward one shared average instead of each
            // toward its own.
            const std::vector<double> avg = average(c.single ? both : *group);
            for (int v : *group)
                for (int i = 0; i < kInfluences; ++i)
                    EXPECT_NEAR(r[v][i], c.effect * avg[i] + (1.0 - c.effect) * base[v][i], 1e-6)
                        << "vertex " << v << " influence " << i;
        }
        for (int v = 0; v < kVerts; ++v) {
            if (std::find(both.begin(), both.end(), v) == both.end()) {
                EXPECT_EQ(r[v], base[v]) << "unselected vertex " << v;
            }
        }
        // Undone so the next case starts again from base.
        ok("undo");
    }
    // The two islands differ, so their averages do.
    EXPECT_NE(average(a), average(b));
}

TEST_F(ToolsCommandTest, UndoAndRedoGiveBackExactLayerDataAndSkinWeights) {
    // The mirror pairs are needed by the mirrored flood case below.
    ok("vln2Layers -cmm -im \"0,2,2,0,1,1,3,3\" pl");
    // Soft selection of radius 1.5 around two vertices, so each call blends partially over their
    // neighbours and the undo has fractional values to restore exactly.
    ok("softSelect -sse 1 -ssd 1.5");
    selectVertices({vertexAt(0, 0), vertexAt(-2, 2)});
    // Every call acts on layer 1; the tool name and options follow in each string.
    const std::string onBase = "{\"target\": \"pl\", \"layer\": 1, ";
    for (const std::string& json : {
             onBase +
                 "\"tool\": \"floodWeights\", \"mode\": 1, \"intensity\": 0.6, \"iterations\": 1, \"influence\": 2}",
             onBase + "\"tool\": \"floodWeights\", \"mode\": 4, \"intensity\": 0.8, \"iterations\": 2}",
             onBase +
                 "\"tool\": \"floodWeights\", \"mode\": 2, \"intensity\": 0.4, \"iterations\": 1, \"influence\": 3, "
                 "\"mirror\": true}",
             onBase + "\"tool\": \"closestJoint\", \"influences\": [3, 2]}",
             onBase + "\"tool\": \"unifyWeights\", \"overallEffect\": 0.7}",
         })
        checkUndoRedo(json);
    // A flood of the mask creates it; undo removes it again.
    checkUndoRedo(onBase + "\"tool\": \"floodWeights\", \"mode\": 1, \"intensity\": 0.3, \"iterations\": 1, "
                           "\"influence\": \"mask\"}",
                  false);
    // After the last undo the mask channel must be gone entirely, not left as zeros.
    EXPECT_TRUE(values(1, "mask").empty());
}

} // namespace
