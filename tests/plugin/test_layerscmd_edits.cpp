// vln2Layers driven as a rigger's script drives it: MEL run in-process against the real plug-in.
#include "../mayahost/script_session.h"

#include "cmd/runtime.h"
#include "engine/constants.h"
#include "engine/skin_layer_manager.h"

#include <rapidjson/document.h>

#include <cstdlib>
#include <random>
#include <sstream>

// g++ names an address sanitizer build with __SANITIZE_ADDRESS__, clang with a feature test.
#if defined(__SANITIZE_ADDRESS__)
#define VELANE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Set when clang reports the address sanitizer feature; the random-edit test reads the macro to
// sample fewer undo and redo steps in that build.
#define VELANE_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef VELANE_ADDRESS_SANITIZER
// Neither compiler branch defined it, so it is given 0; the #if in the random-edit test then
// compiles the full walk of every step.
#define VELANE_ADDRESS_SANITIZER 0
#endif

namespace {

// -sx 3 -sy 3 gives four rows of four vertices, so 16; every per-vertex list the tests send or
// expect must hold exactly this many items.
const int kVerts = 16; // a 3 x 3 plane

// mel hands back the whole Run so a test can look at ok, error and the typed result; ok is used
// where the command has to succeed and only its text result is wanted.
script::Run mel(const std::string& text) { return script::melShowingErrors(text); }
std::string ok(const std::string& cmd) { return script::okShowingErrors(cmd); }

// Joins n copies of value with commas: repeat("0.7", 3) gives "0.7,0.7,0.7", and n of 0 gives an
// empty string, which some cases use to unset a mask or dq.
std::string repeat(const std::string& value, int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += (i ? "," : "") + value;
    return s;
}

// Layer list, every layer's weights per influence, mask and dq, and the skinCluster's weights.
struct State {
    // The -ll JSON with the current layer and the influence limit appended, since neither appears
    // in the list itself.
    std::string layers;
    // For each live layer and each target, a negative separator followed by that target's values,
    // so values cannot be credited to the wrong layer or target.
    std::vector<double> layerValues;
    // skinPercent values for all vertices in order, three per vertex, so influence i of vertex v
    // sits at 3 * v + i.
    std::vector<double> skin;
    // Compares all three parts at once; tests that need to know which part differs compare the
    // fields one by one instead.
    bool operator==(const State& o) const {
        return layers == o.layers && layerValues == o.layerValues && skin == o.skin;
    }
};

// Each test starts from a fresh scene: a 16-vertex plane bound to three joints, its layer data
// attached and one layer, base, holding the bind weights.
class LayersCmd : public ::testing::Test {
protected:
    // Runs once for the suite; the plug-in path must be set before the load so the plug-in manager
    // can find Velane2 there.
    static void SetUpTestSuite() {
        ::setenv("MAYA_PLUG_IN_PATH", VELANE_PLUGIN_DIR, 1);
        std::string name, error;
        // A failed load stops the suite with the manager's error text, since every test drives the
        // plug-in's command.
        ASSERT_TRUE(mh::PluginManager::get().load("Velane2", name, error)) << error;
    }

    // Runs before each test, so edits and undo entries from one test never carry into the next.
    void SetUp() override {
        ok("file -new -f");
        ok("polyPlane -w 3 -h 3 -sx 3 -sy 3 -n pl");
        // Clearing the selection first makes j0 start a new chain; each joint call then parents
        // the next joint under the previous one, giving the |j0|j1 path the -ini query expects.
        ok("select -cl; joint -p -1.5 0 0 -n j0; joint -p 0 0 0 -n j1; joint -p 1.5 0 0 -n j2");
        // Binding only the three named joints with at most three influences gives three values per
        // vertex, the 3 * kVerts that skinWeights and the composition check rely on.
        ok("skinCluster -tsb -mi 3 -n sk j0 j1 j2 pl");
        // Attaches layer data to the plane's skinCluster; the node made here is the one later
        // listed as VelaneData_sk.
        ok("vln2Layers -lda pl");
        ok("vln2Layers -add -n base pl"); // id 1, holds the bind weights
        // Empties the undo queue so each test begins with nothing to undo; tests that count queue
        // entries, or undo every entry, rely on this.
        mh::UndoQueue::get().flush();
    }

    // Queries one vertex at a time in vertex order and appends the results, so a failed query only
    // drops that vertex's values and the size check downstream catches it.
    std::vector<double> skinWeights() {
        std::vector<double> all;
        for (int v = 0; v < kVerts; ++v) {
            script::Run r = mel("skinPercent -q -v sk pl.vtx[" + std::to_string(v) + "]");
            EXPECT_TRUE(r.ok) << r.error;
            all.insert(all.end(), r.result.doubles.begin(), r.result.doubles.end());
        }
        return all;
    }

    // An empty result means the layer holds no data for that target, for instance an unset mask or
    // an influence column never made.
    std::vector<double> layerValues(int id, const std::string& target) {
        script::Run r = mel("vln2Layers -q -w -pt " + target + " -id " + std::to_string(id) + " pl");
        EXPECT_TRUE(r.ok) << r.error;
        return r.result.doubles;
    }

    // The skinCluster's weights and blend weights against a composition of the
    // layer tree made from scratch: every layer's values as the queries give
    // them, with the current influence limit and prune filter.
    void expectSkinIsFullComposition(const std::string& when) {
        // Tags every failure below with the caller's label, such as the command just run or the
        // undo step number.
        SCOPED_TRACE(when);
        rapidjson::Document list;
        list.Parse(ok("vln2Layers -q -ll pl").c_str());
        ASSERT_TRUE(list.IsArray());
        // Without layers there is nothing to rebuild, and the weights cannot be compared against a
        // composition.
        if (list.Empty())
            return; // an empty tree composes nothing: the skinCluster keeps its weights
        velane::SkinLayerManager reference;
        // Maps command ids to the reference layers; the root stands in for id 0, which is what a
        // null parentId resolves to.
        std::map<int, velane::Layer*> byId{{0, reference.root}};
        // The loop needs -ll to list each parent before its children: byId.at throws for a parent
        // id not met yet.
        for (const auto& entry : list.GetArray()) {
            velane::Layer* layer = reference.createLayer(-1);
            byId[entry["id"].GetInt()] = layer;
            layer->setParent(byId.at(entry["parentId"].IsNull() ? 0 : entry["parentId"].GetInt()), -1);
            layer->enabled = entry["enabled"].GetBool();
            layer->opacity = static_cast<float>(entry["opacity"].GetDouble());
        }
        // Sized after the tree is built and before any array is filled, so every layer has kVerts
        // rows for the weights written below.
        reference.setVertexCount(kVerts);
        // The root gets columns for influences 0 to 2, so the comparison loop can read every
        // influence of the composed result.
        for (int influence = 0; influence < 3; ++influence)
            reference.root->weights.ensureColumn(influence);
        for (auto& [id, layer] : byId) {
            if (id == 0)
                continue;
            // An empty query leaves the array unset rather than filled with zeros, so a layer
            // without a mask composes as one without a mask.
            auto fill = [&](velane::FloatArray& array, const std::vector<double>& values) {
                if (values.empty())
                    return;
                array.resize(kVerts);
                for (int v = 0; v < kVerts; ++v)
                    array[v] = static_cast<float>(values[v]);
            };
            fill(layer->mask, layerValues(id, "mask"));
            // Groups take only their mask; their dq and weights are left for the flush to compose
            // from their children.
            if (!layer->children.empty())
                continue; // a group's weights are its children's composition
            fill(layer->dq, layerValues(id, "dq"));
            for (int influence = 0; influence < 3; ++influence) {
                // An influence column the layer never made comes back empty and is skipped, so the
                // reference layer gets no column for it either.
                const std::vector<double> values = layerValues(id, std::to_string(influence));
                if (values.empty())
                    continue;
                // ensureColumn returns where the influence is stored in the row, which need not
                // equal the influence number, so rows are indexed by that column.
                const int32_t column = layer->weights.ensureColumn(influence);
                for (int v = 0; v < kVerts; ++v)
                    layer->weights.row(v)[column] = static_cast<float>(values[v]);
            }
            // Marks the whole layer changed so the flush recomposes it from the values just filled
            // in.
            reference.markDirty(layer, velane::kChangeAll);
        }
        // Limit and prune filter are read back from the plug-in so the reference composes under
        // the same settings as the skinCluster.
        reference.influenceLimitPerVertex = static_cast<uint32_t>(std::stoi(ok("vln2Layers -q -il pl")));
        reference.pruneFilterThreshold = std::stof(ok("vln2Layers -q -pft pl"));
        // Marking the root as well makes the flush rebuild the top of the tree, whose weights and
        // dq are compared below.
        reference.markDirty(reference.root, velane::kChangeAll);
        reference.flush();

        const std::vector<double> skin = skinWeights();
        // Three influences for each of 16 vertices gives 48 values; a shorter list means a vertex
        // query failed.
        ASSERT_EQ(skin.size(), static_cast<size_t>(3 * kVerts));
        for (int v = 0; v < kVerts; ++v) {
            for (int influence = 0; influence < 3; ++influence)
                EXPECT_NEAR(skin[3 * v + influence], reference.root->weights.value(v, influence), 1e-5)
                    << "vertex " << v << " influence " << influence;
            // With no composed dq array the expected blend weight is 0.
            const double blend = reference.root->dq.exists() ? reference.root->dq[v] : 0.0;
            // The tolerance covers the reference storing floats while getAttr and skinPercent give
            // doubles.
            EXPECT_NEAR(std::stod(ok("getAttr sk.bw[" + std::to_string(v) + "]")), blend, 1e-5) << "vertex " << v;
        }
    }

    // Snapshot of everything an edit can change, read only through queries, so undo and redo can
    // be checked for exact equality.
    State state() {
        State s;
        // Current layer and limit are appended because an edit such as -cl or -il changes only
        // them.
        s.layers = ok("vln2Layers -q -ll pl") + " current " + ok("vln2Layers -q -cl pl") + " limit " +
                   ok("vln2Layers -q -il pl");
        // Ids 1 to 39 are probed; the trailing comma in the pattern keeps id 1 from matching
        // "id":12 and the like.
        for (int id = 1; id < 40; ++id) {
            if (s.layers.find("\"id\":" + std::to_string(id) + ",") == std::string::npos)
                continue;
            for (const char* target : {"0", "1", "2", "mask", "dq"}) {
                script::Run r =
                    mel(std::string("vln2Layers -q -w -pt ") + target + " -id " + std::to_string(id) + " pl");
                EXPECT_TRUE(r.ok) << r.error;
                // Weights are clamped to 0..1, so a marker such as -102 for layer 2 can never
                // equal a value.
                s.layerValues.push_back(-100.0 - id); // separator: which layer and target follow
                // Columns are made on demand and kept: a missing influence column reads as zeros.
                std::vector<double> values = r.result.doubles;
                // Only influence targets get zeros; mask and dq stay empty when unset, so whether
                // they exist is part of the comparison.
                if (values.empty() && target[0] >= '0' && target[0] <= '9')
                    values.assign(kVerts, 0.0);
                s.layerValues.insert(s.layerValues.end(), values.begin(), values.end());
            }
        }
        s.skin = skinWeights();
        return s;
    }
};

// Sets up a leaf (2) holding 0.7 on influence 1 beside an empty layer (3); every edit must change
// the state, undo to the exact snapshot before it, and redo to the exact snapshot after it.
TEST_F(LayersCmd, EditsUndoAndRedoExactly) {
    ok("vln2Layers -add -n top pl");   // 2
    ok("vln2Layers -add -n group pl"); // 3
    ok("vln2Layers -id 2 -pt 1 -w \"" + repeat("0.7", kVerts) + "\" pl");
    mh::UndoQueue::get().flush();

    const std::vector<std::string> edits = {
        "vln2Layers -add -n extra -p 3 pl",
        "vln2Layers -id 3 -li 0 pl",
        "vln2Layers -rm -id 2 pl",
        "vln2Layers -e -id 2 -n renamed pl",
        "vln2Layers -e -id 2 -o 0.25 pl",
        "vln2Layers -e -id 2 -en false pl",
        "vln2Layers -id 2 -pt mask -w \"" + repeat("0.5", kVerts) + "\" pl",
        "vln2Layers -id 1 -pt 2 -w \"" + repeat("0.1", kVerts) + "\" pl",
        "vln2Layers -cl 2 pl",
        "vln2Layers -id 2 -pt 0 pl",
        "vln2Layers -il 1 pl",
        "vln2Layers -ttm -id 2 pl",
        "vln2Layers -e -lmd -id 2 pl",
        "vln2Layers -e -pw -pwt 0.8 -id 2 pl",
        "vln2Layers -id 2 -cpb cut -pt 1 pl",
    };
    // Each edit starts from the same flushed base, since the loop undoes it again before moving
    // on.
    for (const std::string& edit : edits) {
        SCOPED_TRACE(edit);
        State before = state();
        ok(edit);
        State after = state();
        // An edit that changed nothing would pass the undo and redo checks without testing them.
        EXPECT_FALSE(before == after) << "the edit changed nothing";
        ok("undo");
        State undone = state();
        EXPECT_EQ(before.layers, undone.layers);
        EXPECT_EQ(before.layerValues, undone.layerValues);
        EXPECT_EQ(before.skin, undone.skin);
        ok("redo");
        EXPECT_TRUE(after == state());
        // Undoing again and flushing returns to the base and keeps the queue from growing across
        // edits.
        ok("undo");
        mh::UndoQueue::get().flush();
    }
}

// A group whose only child moves out again must compose as the empty layer it was.
TEST_F(LayersCmd, UndoMovingTheOnlyChildIntoAGroup) {
    ok("vln2Layers -add -n top pl");   // 2
    ok("vln2Layers -add -n group pl"); // 3
    ok("vln2Layers -id 2 -pt 1 -w \"" + repeat("0.7", kVerts) + "\" pl");
    mh::UndoQueue::get().flush();
    // Taken after the flush, so the only undo entry below is the reparent.
    const State before = state();
    // Moving layer 2 under layer 3 makes 3 a group whose weights become the composition of its
    // only child.
    ok("vln2Layers -id 2 -p 3 pl");
    const State after = state();
    ok("undo");
    const State undone = state();
    EXPECT_EQ(before.layers, undone.layers);
    EXPECT_EQ(before.layerValues, undone.layerValues);
    EXPECT_EQ(before.skin, undone.skin);
    ok("redo");
    EXPECT_TRUE(after == state());
}

// Adding a child under leaf 2 turns it into a group; undo must give back the leaf's own weights
// and the skin weights they produced.
TEST_F(LayersCmd, UndoAddingTheFirstChildUnderALeaf) {
    ok("vln2Layers -add -n top pl"); // 2
    ok("vln2Layers -id 2 -pt 1 -w \"" + repeat("0.7", kVerts) + "\" pl");
    mh::UndoQueue::get().flush();
    const State before = state();
    ok("vln2Layers -add -n child -p 2 pl");
    const State after = state();
    ok("undo");
    const State undone = state();
    EXPECT_EQ(before.layerValues, undone.layerValues);
    EXPECT_EQ(before.skin, undone.skin);
    ok("redo");
    EXPECT_EQ(after.skin, state().skin);
}

// Each malformed set-weights call must fail with its own message and change nothing; accepted
// values are then clamped into 0..1.
TEST_F(LayersCmd, SetWeightsChecksAndClamping) {
    struct Case {
        std::string args;
        std::string error;
    } cases[] = {
        {"-id 1 -pt 1 -w \"\"", "Cannot unset weights for an influence"},
        {"-id 1 -pt 1 -w \"1,0\"", "Invalid vertex count"},
        {"-id 1 -pt 7 -w \"" + repeat("1", kVerts) + "\"", "Skin cluster does not have provided logical influence"},
        {"-id 9 -pt 1 -w \"" + repeat("1", kVerts) + "\"", "target layer is not available"},
        {"-id 1 -pt infl -w \"" + repeat("1", kVerts) + "\"", "invalid paint target"},
    };
    // Snapshot before the refused calls, compared after all of them.
    const State before = state();
    for (const Case& c : cases) {
        script::Run r = mel("vln2Layers " + c.args + " pl");
        EXPECT_FALSE(r.ok) << c.args;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.args << ": " << r.error;
    }
    EXPECT_TRUE(before == state());

    // Three chosen items plus 13 zeros make the 16 items a set call needs: 1.5 at vertex 0, -0.2
    // at 1, 0.25 at 2.
    std::string values = "1.5,-0.2" + std::string(",0.25") + "," + repeat("0", kVerts - 3);
    ok("vln2Layers -id 1 -pt 1 -w \"" + values + "\" pl");
    script::Run r = mel("vln2Layers -q -w -pt 1 -id 1 pl");
    ASSERT_EQ(r.result.doubles.size(), static_cast<size_t>(kVerts));
    // 1.5 is stored as 1.0 rather than refused.
    EXPECT_EQ(r.result.doubles[0], 1.0);
    EXPECT_EQ(r.result.doubles[1], 0.0); // clamped: a negative weight is never kept
    EXPECT_EQ(r.result.doubles[2], 0.25);

    // An empty list on the mask removes it.
    ok("vln2Layers -id 1 -pt mask -w \"" + repeat("0.5", kVerts) + "\" pl");
    // Setting the mask first gives the removal below something to remove.
    EXPECT_EQ(mel("vln2Layers -q -w -pt mask -id 1 pl").result.doubles.size(), static_cast<size_t>(kVerts));
    ok("vln2Layers -id 1 -pt mask -w \"\" pl");
    EXPECT_TRUE(mel("vln2Layers -q -w -pt mask -id 1 pl").result.doubles.empty());
}

// Copy only fills the clipboard and queues no undo entry; cut changes the layer, queues one entry
// and is reversed by undo.
TEST_F(LayersCmd, CopyLeavesNoUndoEntryAndCutRestoresOnUndo) {
    // The queue was flushed in SetUp, so a size of 0 below means the copy itself added nothing.
    ok("vln2Layers -id 1 -cpb copy -pt \"0,1\" pl");
    EXPECT_EQ(mh::UndoQueue::get().size(), 0u);

    State before = state();
    // Cutting influence 0 and the mask takes them off layer 1, which must show as a state change.
    ok("vln2Layers -id 1 -cpb cut -pt \"0,mask\" pl");
    EXPECT_EQ(mh::UndoQueue::get().size(), 1u);
    EXPECT_FALSE(before == state());
    ok("undo");
    EXPECT_TRUE(before == state());

    // The new layer gets id 2 and is the paste target below.
    ok("vln2Layers -add -n pasted -fe true pl"); // 2
    // After the undo, layer 1 again holds the influence 0 values the cut took, so pasting them
    // into layer 2 must make the two layers match.
    ok("vln2Layers -id 2 -cpb pasteReplace pl");
    EXPECT_EQ(ok("vln2Layers -q -w -pt 0 -id 2 pl"), ok("vln2Layers -q -w -pt 0 -id 1 pl"));

    // Copy without -pt has no targets, and move is not a clipboard operation; both fail.
    for (const char* args : {"-id 1 -cpb copy", "-id 1 -cpb move -pt 0"}) {
        script::Run r = mel(std::string("vln2Layers ") + args + " pl");
        EXPECT_FALSE(r.ok) << args;
    }
    EXPECT_NE(mel("vln2Layers -id 1 -cpb copy pl").error.find("no targets"), std::string::npos);
    EXPECT_NE(mel("vln2Layers -id 1 -cpb move -pt 0 pl").error.find("invalid clipboard operation"), std::string::npos);

    // A target the skinCluster has no influence for is refused before anything is copied or cut: a paste
    // would otherwise give the layer weights for an influence that does not exist.
    ok("vln2Layers -id 1 -cpb copy -pt \"0,1\" pl");
    before = state();
    const size_t queued = mh::UndoQueue::get().size();
    // 2147483647 is the largest int, so it checks the influence range without overflowing; -5 and
    // -1 check negative targets, also when listed after a valid one.
    const struct {
        const char* targets;
        const char* error;
    } refused[] = {
        {"0,7", "Skin cluster does not have provided logical influence"},
        {"2147483647", "Skin cluster does not have provided logical influence"},
        {"mask,-5", "invalid influence specified"},
        {"-1", "invalid influence specified"},
    };
    for (const auto& c : refused)
        for (const char* op : {"copy", "cut"}) {
            script::Run r = mel(std::string("vln2Layers -id 1 -cpb ") + op + " -pt \"" + c.targets + "\" pl");
            EXPECT_NE(r.error.find(c.error), std::string::npos) << op << " " << c.targets << ": " << r.error;
        }
    // No refused copy or cut left an undo entry or changed the layers or skin.
    EXPECT_EQ(mh::UndoQueue::get().size(), queued);
    EXPECT_TRUE(before == state());
    // The paste still brings the 0 and 1 values copied before the refusals.
    ok("vln2Layers -id 2 -cpb pasteReplace pl");
    EXPECT_EQ(ok("vln2Layers -q -w -pt 1 -id 2 pl"), ok("vln2Layers -q -w -pt 1 -id 1 pl")); // still 0 and 1
    // Layer 2 has no column for influence 7, so that query answers with an empty string.
    EXPECT_EQ(ok("vln2Layers -q -w -pt 7 -id 2 pl"), "");
}

// The skinned mesh loses vertices under the layers (its input now a 2 x 2 plane): the layers keep their
// rows until the next binding. An edit still reaches the skin weights of the vertices the mesh kept, undo
// gives them back, and the user is told once, with the mesh and both vertex counts.
TEST_F(LayersCmd, EditsAfterTheMeshLostVerticesReachTheVerticesItKept) {
    // Weight blended skinning (2) is the mode in which the skinCluster's blend weights take part,
    // so the dq case below is read through them.
    ok("setAttr sk.skinningMethod 2");
    // Feeds a 2 x 2 plane, 9 vertices, into the skinned shape's input while the layers still hold
    // 16 rows.
    ok("polyPlane -w 3 -h 3 -sx 2 -sy 2 -n smaller; connectAttr -f smallerShape.outMesh plShapeOrig.inMesh");
    ASSERT_EQ(ok("vln2Layers -q -vertexCount pl"), std::to_string(kVerts));
    std::vector<std::string> warnings; // every call clears the messages shown
    // Collects warnings after every call, since the next call clears the messages, so all warnings
    // shown over the test are kept.
    auto run = [&](const std::string& text) {
        script::Run r = mel(text);
        EXPECT_TRUE(r.ok) << text << ": " << r.error;
        for (const mh::DisplayedMessage& m : mh::Scene::get().messages())
            if (m.kind == mh::DisplayedMessage::Warning)
                warnings.push_back(m.text);
        return r.result.doubles;
    };
    const struct {
        // Each edit is a target and a value, for example "2 1" sets influence 2 to 1 on every
        // vertex of layer 1.
        std::vector<std::string> edits; // target and value of each -vertexWeights call on layer 1
        const char* query;
        std::vector<double> expected;
    } cases[] = {
        {{"0 0", "2 1"}, "skinPercent -q -v sk pl.vtx[4]", {0.0, 0.0, 1.0}}, // it was on j0
        {{"dq 0.25"}, "getAttr sk.blendWeights[4]", {0.25}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const std::vector<double> before = run(c.query);
        for (const std::string& edit : c.edits) {
            // Splits "0 0" into target "0" and value "0"; the value is repeated kVerts times,
            // matching the layer rows rather than the 9 mesh vertices.
            const size_t space = edit.find(' ');
            run("vln2Layers -id 1 -pt " + edit.substr(0, space) + " -w \"" + repeat(edit.substr(space + 1), kVerts) +
                "\" pl");
        }
        EXPECT_EQ(run(c.query), c.expected);
        // One undo per edit call gives back the value the query read before the edits.
        for (size_t i = 0; i < c.edits.size(); ++i)
            run("undo");
        EXPECT_EQ(run(c.query), before);
    }
    // Both cases ran many calls, and only one warning may appear, naming 9 mesh vertices against
    // 16 bound.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("plShape has 9 vertices but its layers were bound to 16"), std::string::npos)
        << warnings[0];
    EXPECT_NE(warnings[0].find("reopen the scene"), std::string::npos) << warnings[0];
}

// While updates are suspended, edits change the layers but not the skinCluster; releasing the
// suspension writes the composed result once.
TEST_F(LayersCmd, SuspendedUpdatesWriteTheSkinClusterOnceAtTheEnd) {
    const std::vector<double> bind = skinWeights();
    // Layer 2 is disabled before it gets influence 1 at 1 everywhere, so the skin keeps the bind
    // weights until it is enabled.
    ok("vln2Layers -add -n a -fe true pl"); // 2
    ok("vln2Layers -e -id 2 -en false pl");
    ok("vln2Layers -id 2 -pt 1 -w \"" + repeat("1", kVerts) + "\" pl");
    ASSERT_EQ(skinWeights(), bind);

    // Turns suspension on, so the three edits after it go only to the layers.
    ok("vln2Layers -bu true pl");
    ok("vln2Layers -e -id 2 -en true pl");
    ok("vln2Layers -e -id 2 -o 0.5 pl");
    ok("vln2Layers -il 2 pl");
    EXPECT_EQ(skinWeights(), bind); // nothing written yet
    ok("vln2Layers -bu false pl");
    // Enabled at opacity 0.5, layer 2 moves half of each weight to j1: vertex 0 goes from 1 on j0
    // to 0.5 on j0 and 0.5 on j1.
    std::vector<double> after = skinWeights();
    // Vertex 0 sits on j0: half of it moved to j1.
    EXPECT_NEAR(after[0], 0.5, 1e-6);
    EXPECT_NEAR(after[1], 0.5, 1e-6);
    // An extra release does nothing harmful and the next edit writes at once.
    ok("vln2Layers -bu false pl");
    // With suspension off, raising opacity to 1 writes at once: vertex 0 moves fully to j1.
    ok("vln2Layers -e -id 2 -o 1 pl");
    EXPECT_NEAR(skinWeights()[1], 1.0, 1e-6);
}

// Builds a group (2) with one child (3) and sets mirror options, then checks each query's text
// answer.
TEST_F(LayersCmd, Queries) {
    ok("vln2Layers -add -n group pl");      // 2
    ok("vln2Layers -add -n child -p 2 pl"); // 3
    // The mirror axis given as Y is answered in lower case by the -ma query below.
    ok("vln2Layers -cmm -ma Y -vtm uvSpace -mw 0.25 -im \"0,2,2,0,1\" pl");
    struct Case {
        std::string args;
        std::string expected;
    } cases[] = {
        {"-q -cl", "1"},
        {"-q -nch -id 2", "1"},
        {"-q -vc", "16"},
        {"-q -il", "0"},
        {"-q -pft", "0"},
        {"-q -mw", "0.25"},
        {"-q -ma", "y"},
        {"-q -vtm", "uvSpace"},
        {"-q -lda", "1"},
        {"-q -ldn", "VelaneData_sk"},
        {"-q -ldt", "sk"},
        {"-q -swm", "skinClusterFn"},
        {"-q -lui -id 1", "0 1 2"},
        {"-q -hi -pt dq -id 2", "0"},
        {"-q -hi -pt 1 -id 2", "1"},
        {"-q -hi -pt mask -id 3", "1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ok("vln2Layers " + c.args + " pl"), c.expected) << c.args;

    EXPECT_NE(ok("vln2Layers -q -ll pl").find("\"name\":\"child\""), std::string::npos);
    EXPECT_NE(ok("vln2Layers -q -la -id 3 pl").find("\"parentId\":2"), std::string::npos);
    EXPECT_NE(ok("vln2Layers -q -ini pl").find("\"path\":\"|j0|j1\""), std::string::npos);

    // Changing the current layer to 0 clears it.
    ok("vln2Layers -cl 0 pl");
    // With no current layer the query answers -1.
    EXPECT_EQ(ok("vln2Layers -q -cl pl"), "-1");

    // A query flag not in the list, and queries without layers.
    EXPECT_FALSE(mel("vln2Layers -q -add pl").ok);
    // Id 42 was never made, so its attributes cannot be queried.
    EXPECT_FALSE(mel("vln2Layers -q -la -id 42 pl").ok);
    // A plane with no skinCluster or layer data: -lda reports 0 and -ll fails.
    ok("polyPlane -n bare");
    EXPECT_EQ(ok("vln2Layers -q -lda bare"), "0");
    script::Run r = mel("vln2Layers -q -ll bare");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("no layer info detected"), std::string::npos);
}

// A query that no query flag answers fails with kInvalidParameter and an error that names what was asked.
TEST_F(LayersCmd, UnansweredQueriesSayWhatWasAsked) {
    // The bare plane gives the last case a mesh without layer data.
    ok("polyPlane -n bare");
    const struct {
        const char* args;
        const char* error;
    } cases[] = {
        {"-q pl", "no flag to query: query one of -listLayers, -layerAttributesJson,"},
        {"-q -id 1 pl", "no flag to query: query one of -listLayers,"},
        {"-q -add pl", "cannot query -addLayer: not a query flag of vln2Layers"},
        {"-q -ttm -rm pl", "cannot query -removeLayer, -transparencyToMask: not a query flag of vln2Layers"},
        {"-q -w -id 1 pl", "cannot query -vertexWeights without -paintTarget"},
        {"-q -w -pt 1 -id 1 bare", "cannot query -vertexWeights: no layer info detected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        // Runs the command through executeMel to read the MStatus code and the last displayed
        // message directly.
        mh::MelOptions options;
        std::ostringstream out;
        options.out = &out;
        // Clearing first makes the last message the one this command displayed.
        mh::Scene::get().clearMessages();
        const mh::MelOutcome r = mh::executeMel(std::string("vln2Layers ") + c.args, options);
        EXPECT_EQ(r.status.statusCode(), MStatus::kInvalidParameter);
        ASSERT_FALSE(mh::Scene::get().messages().empty());
        EXPECT_EQ(mh::Scene::get().messages().back().kind, mh::DisplayedMessage::Error);
        EXPECT_NE(mh::Scene::get().messages().back().text.find(c.error), std::string::npos)
            << mh::Scene::get().messages().back().text;
    }
}

// Each argument combination the command cannot act on must fail with the message that names its
// reason.
TEST_F(LayersCmd, ArgumentFailures) {
    struct Case {
        std::string args;
        std::string error;
    } cases[] = {
        {"-add", "layer name is required when adding layer"},
        {"-p 0", "no layer specified"},
        {"-p 77 -id 1", "no parent under given ID"},
        {"-cl 77", "no layer under given ID"},
        {"-li 0", "no layer specified"},
        {"-e -pw -id 1", "prune threshold is required"},
        {"-mlw true -mw 0.2 -id 1", "Mirror width has to be preconfigured via separate call"},
        {"-tsd", "no second mesh detected"},
        {"-ici 3 -icv \"1,x,0\"", "invalid color value"},
        {"-rm -id 0", "target layer is not available"},
    };
    for (const Case& c : cases) {
        script::Run r = mel("vln2Layers " + c.args + " pl");
        EXPECT_FALSE(r.ok) << c.args;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.args << ": " << r.error;
    }
    // The refused paint target is quoted back in the error exactly as given.
    EXPECT_NE(mel("vln2Layers -id 1 -pt \"1x\" pl").error.find("invalid paint target \"1x\""), std::string::npos);
    // The same flags with a valid color succeed, so the earlier refusal was about the "x" item
    // alone.
    ok("vln2Layers -ici 3 -icv \"1,0.5,0\" pl");
}

// Runs 2000 random edits, checking the skin against a fresh composition after each, then undoes
// and redoes every one of them.
TEST_F(LayersCmd, RandomEditsUndoAllAndRedoAll) {
    ok("vln2Layers -add -n second pl");
    mh::UndoQueue::get().flush();
    // Taken after the flush, so undoing every entry made by the walk must give this state back.
    const State first = state();
    // A fixed seed gives the same edit sequence on every run, so a failure can be replayed.
    std::mt19937 rng(1234);
    // Returns 0 to n - 1; n must be positive, which the empty-list checks around each call keep.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto layerIds = [&]() {
        std::vector<int> ids;
        std::string list = ok("vln2Layers -q -ll pl");
        // Scans ids 1 to 199 in the list text; the leading brace and trailing comma keep id 1 from
        // matching 12 or 21.
        for (int id = 1; id < 200; ++id)
            if (list.find("{\"id\":" + std::to_string(id) + ",") != std::string::npos)
                ids.push_back(id);
        return ids;
    };
    // Mostly distinct values, so that the influence limit rarely meets a tie.
    auto values = [&]() {
        std::ostringstream s;
        for (int v = 0; v < kVerts; ++v)
            s << (v ? "," : "") << (pick(4) ? (pick(997) + 1) / 1000.0 : pick(2) * 1.0);
        return s.str();
    };

    int done = 0;
    for (int step = 0; step < 2000; ++step) {
        std::vector<int> ids = layerIds();
        const std::string id = ids.empty() ? "0" : std::to_string(ids[pick(static_cast<int>(ids.size()))]);
        const std::string other = ids.empty() ? "0" : std::to_string(ids[pick(static_cast<int>(ids.size()))]);
        std::string cmd;
        // An empty tree always adds a layer (case 12). Otherwise two draws in three pick from the
        // first range and one in three adds 13: with more than six layers that gives 0 to 11 or 13
        // to 24, so cases 12 and the default are skipped; with six or fewer it gives 0 to 12 or 13
        // to 25, where 25 falls to the default.
        switch (ids.empty() ? 12 : pick(ids.size() > 6 ? 12 : 13) + (pick(3) ? 0 : 13)) {
        case 0: cmd = "-add -n l" + std::to_string(step) + " -p " + other; break;
        case 1: cmd = "-rm -id " + id; break;
        case 2: cmd = "-id " + id + " -p " + (pick(3) ? other : "0"); break;
        case 3: cmd = "-id " + id + " -li " + std::to_string(pick(4)); break;
        case 4: cmd = "-e -id " + id + " -o " + std::to_string(pick(5) * 0.25); break;
        case 5: cmd = "-e -id " + id + " -en " + (pick(2) ? "true" : "false"); break;
        case 6: cmd = "-id " + id + " -pt " + std::to_string(pick(3)) + " -w \"" + values() + "\""; break;
        case 7: cmd = "-id " + id + " -pt mask -w \"" + (pick(4) ? values() : "") + "\""; break;
        case 8: cmd = "-e -id " + id + " -n n" + std::to_string(step); break;
        case 9: cmd = "-il " + std::to_string(pick(4)); break;
        case 10: cmd = "-cl " + id; break;
        case 11: cmd = "-id " + id + " -cpb " + (pick(2) ? "cut -pt \"0,1\"" : "pasteAdd"); break;
        case 12: cmd = "-add -n extra" + std::to_string(step); break;
        case 13: cmd = "-id " + id + " -pt dq -w \"" + (pick(4) ? values() : "") + "\""; break;
        case 14: cmd = "-e -id " + id + " -pw -pwt " + std::to_string(pick(4) * 0.1); break;
        case 15: cmd = "-e -id " + id + " -plm -pwt " + std::to_string(pick(4) * 0.2); break;
        case 16: cmd = "-pft " + std::to_string(pick(3) * 0.15); break;
        case 17: cmd = "-e -lmd -id " + id; break;
        case 18: cmd = "-ttm -id " + id; break;
        case 19: cmd = "-mtt -id " + id; break;
        case 20: cmd = "-ws -id " + id; break;
        case 21: cmd = "-id " + id + " -cpb " + (pick(2) ? "pasteReplace" : "pasteSubtract"); break;
        case 22: cmd = "-id " + id + " -cpb copy -pt \"" + std::to_string(pick(3)) + ",mask,dq\""; break;
        case 23: cmd = "-il " + std::to_string(pick(4)) + " -ue true"; break;
        case 24: cmd = "-rm -id " + id; break;
        default: cmd = "-e -id " + id + " -o " + std::to_string(pick(5) * 0.25); break;
        }
        script::Run r = mel("vln2Layers " + cmd + " pl");
        // Only a cycle in reparenting, an empty clipboard paste, or baking a
        // mask into, making a mask of or merging down onto a group may refuse.
        if (!r.ok)
            EXPECT_TRUE(cmd.find("-p ") != std::string::npos || cmd.find("paste") != std::string::npos ||
                        cmd.find("-mtt") != std::string::npos || cmd.find("-ttm") != std::string::npos ||
                        cmd.find("-lmd") != std::string::npos)
                << cmd << ": " << r.error;
        else
            ++done;
        // Checked after refused commands as well, so a refusal must also leave the skin matching
        // the layer tree.
        expectSkinIsFullComposition("after " + cmd);
        // Stops at the first mismatch so the trace names the command that caused it instead of
        // piling up later failures.
        if (HasFailure())
            return;
        // One accepted edit in four is undone and redone at once, each followed by a full
        // composition check.
        if (r.ok && pick(4) == 0) {
            ok("undo");
            expectSkinIsFullComposition("after undo of " + cmd);
            ok("redo");
            expectSkinIsFullComposition("after redo of " + cmd);
            if (HasFailure())
                return;
        }
    }
    // More than 1500 of the 2000 commands must be accepted, so refusals cannot reduce the walk to
    // a few edits.
    ASSERT_GT(done, 1500);
    const State last = state();
    // Counts only the walk's entries, since the queue was flushed before it.
    const size_t entries = mh::UndoQueue::get().size();
    // Every step of the walk back and forth is compared in the release pass; the
    // address sanitizer pass, several times slower, samples every 16th.
#if VELANE_ADDRESS_SANITIZER
    const size_t stride = 16;
#else
    // Compares after every undo and redo step.
    const size_t stride = 1;
#endif
    for (size_t i = 0; i < entries; ++i) {
        ASSERT_TRUE(mel("undo").ok);
        if (i % stride == 0)
            expectSkinIsFullComposition("undo " + std::to_string(i));
    }
    // After undoing every entry, the tree, every layer's values and the skin must equal the
    // snapshot taken before the walk.
    const State undone = state();
    EXPECT_EQ(first.layers, undone.layers);
    EXPECT_EQ(first.layerValues, undone.layerValues);
    EXPECT_EQ(first.skin, undone.skin);
    for (size_t i = 0; i < entries; ++i) {
        ASSERT_TRUE(mel("redo").ok);
        if (i % stride == 0)
            expectSkinIsFullComposition("redo " + std::to_string(i));
    }
    // Redoing every entry must reproduce the state the walk ended in.
    EXPECT_TRUE(last == state());
}

// Every whole-layer edit and setting reaches the skinCluster at once, and so
// do its undo and redo.
TEST_F(LayersCmd, SkinClusterFollowsWholeLayerEditsUndoAndRedo) {
    // Builds a masked leaf (2) holding influence 1, and a masked group (3) whose child (4) holds
    // influence 2, so each whole-layer edit below has values to work on.
    ok("vln2Layers -add -n top pl");        // 2
    ok("vln2Layers -add -n group pl");      // 3
    ok("vln2Layers -add -n child -p 3 pl"); // 4
    ok("vln2Layers -id 2 -pt 1 -w \"" + repeat("0.7", kVerts) + "\" pl");
    ok("vln2Layers -id 4 -pt 2 -w \"" + repeat("0.35", kVerts) + "\" pl");
    ok("vln2Layers -id 2 -pt mask -w \"" + repeat("0.5", kVerts) + "\" pl");
    ok("vln2Layers -id 3 -pt mask -w \"" + repeat("0.5", kVerts) + "\" pl");
    mh::UndoQueue::get().flush();
    struct Case {
        const char* edit;
        bool changesSkin; // baking a mask into the weights composes the same
    } cases[] = {
        {"-il 1", true},
        {"-pft 0.3", true},
        {"-e -id 2 -pw -pwt 0.75", true},
        {"-e -id 2 -plm -pwt 0.6", true},
        {"-e -lmd -id 2", true},
        {"-mtt -id 2", false},
    };
    // Each edit must reach the skin at once; undo must restore the exact weights, and redo must
    // again match a fresh composition.
    for (const Case& c : cases) {
        const std::string edit = c.edit;
        SCOPED_TRACE(edit);
        const std::vector<double> before = skinWeights();
        ok("vln2Layers " + edit + " pl");
        if (c.changesSkin) {
            EXPECT_NE(before, skinWeights()) << "the edit did not reach the skinCluster";
        }
        expectSkinIsFullComposition("edit");
        ok("undo");
        EXPECT_EQ(before, skinWeights());
        expectSkinIsFullComposition("undo");
        ok("redo");
        expectSkinIsFullComposition("redo");
        // Undoing again leaves the next case the same tree and skin to start from.
        ok("undo");
    }
    // A group's weights are recomposed from its children: baking its mask into
    // them would only lose the mask, and its transparency made a mask would be
    // applied twice. Both are refused; the mask and the skin stay.
    const struct {
        const char* edit;
        const char* error;
    } refused[] = {
        {"-mtt -id 3", "mask to transparency needs a layer without children"},
        {"-ttm -id 3", "transparency to mask needs a layer without children"},
    };
    // Each refusal must leave group 3's mask at 0.5 on every vertex and the skin weights
    // unchanged.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.edit);
        const std::vector<double> before = skinWeights();
        script::Run r = mel(std::string("vln2Layers ") + c.edit + " pl");
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        EXPECT_EQ(layerValues(3, "mask"), std::vector<double>(kVerts, 0.5));
        EXPECT_EQ(before, skinWeights());
    }
}

// Values that are not finite numbers, or out of range, are refused with the
// flag and the value named, and nothing changes.
TEST_F(LayersCmd, BadValuesAreRefusedAndNothingChanges) {
    // Fifteen ones, so a list with one more item has the 16 a set call needs, and item 16 is the
    // last one.
    const std::string ones = repeat("1", kVerts - 1);
    struct Case {
        std::string args;
        std::string error;
    } cases[] = {
        {"-e -id 1 -o 1e39", "-opacity: 1e+39 is not a finite number"},
        {"-e -id 1 -o 1e400", "'1e400'"},
        {"-id 1 -pt 1 -w \"nan," + ones + "\"", "-vertexWeights: item 1 \"nan\" is not a finite number"},
        {"-id 1 -pt 1 -w \"" + ones + ",inf\"", "item 16 \"inf\""},
        {"-id 1 -pt 1 -w \"" + ones + ",-inf\"", "item 16 \"-inf\""},
        {"-id 1 -pt mask -w \"" + ones + ",1e400\"", "item 16 \"1e400\""},
        {"-id 1 -pt dq -w \"abc," + ones + "\"", "item 1 \"abc\""},
        {"-id 1 -pt 1 -w \" ," + ones + "\"", "item 1 \" \""},
        {"-id 1 -pt 1 -w \"," + ones + "\"", "item 1 \"\""},
        {"-il -1", "-influenceLimitPerVertex: -1 is out of range"},
        {"-e -id 1 -pw -pwt -1", "-pruneWeightsThreshold: -1 is out of range"},
        {"-pft -0.5", "-pruneWeightsFilterThreshold: -0.5 is out of range"},
        {"-pft 1e400", "'1e400'"},
        {"-cmm -mw -1", "-mirrorWidth: -1 is out of range"},
        {"-ici 3 -icv \"1,0,nan\"", "invalid color value"},
        {"-id 1 -wbs -5", "-weightsBufferSize: -5 is out of range"},
    };
    const State before = state();
    for (const Case& c : cases) {
        script::Run r = mel("vln2Layers " + c.args + " pl");
        EXPECT_FALSE(r.ok) << c.args;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.args << ": " << r.error;
    }
    EXPECT_TRUE(before == state());
    // The mirror width still reads 0.1, so the refused -mw -1 left it untouched.
    EXPECT_EQ(ok("vln2Layers -q -mw pl"), "0.1");

    // A buffer far beyond the skinCluster's influences is capped, not allocated.
    ok("vln2Layers -id 1 -wbs 2147483647 pl");
    // The capped buffer size changes nothing the snapshot reads.
    EXPECT_TRUE(before == state());
}

// Requests the command cannot carry out as asked fail, and change neither the
// layers nor the skinCluster, nor leave anything to undo.
TEST_F(LayersCmd, RequestsThatWouldBeIgnoredAreRefused) {
    ok("vln2Layers -add -n top pl"); // 2
    // Flushed so that any undo entry a refused add left behind would show as a queue size above 0.
    mh::UndoQueue::get().flush();
    struct Case {
        std::string args;
        std::string error;
    } cases[] = {
        // The new layer always goes on top of its parent: an index would be ignored.
        {"-add -n x -li 0", "-layerIndex cannot be given with -addLayer"},
        {"-add -n x -p 1 -li 0", "-layerIndex cannot be given with -addLayer"},
        {"-add -n x -li 7", "-layerIndex cannot be given with -addLayer"},
    };
    const State before = state();
    // Each case is checked for its message and for an empty undo queue; the layers and skin are
    // compared once all cases have run.
    for (const Case& c : cases) {
        script::Run r = mel("vln2Layers " + c.args + " pl");
        EXPECT_FALSE(r.ok) << c.args;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.args << ": " << r.error;
        EXPECT_EQ(mh::UndoQueue::get().size(), 0u) << c.args;
    }
    EXPECT_TRUE(before == state());
}

// Values outside 0..1 in weight, mask and dq lists are stored clamped rather than refused; each
// case puts the out-of-range value at vertex 0 of layer 2.
TEST_F(LayersCmd, ValuesAreClampedToZeroToOne) {
    ok("vln2Layers -add -n top pl"); // 2
    struct Case {
        std::string args;
        std::string target;
        double expected;
    } cases[] = {
        {"-id 2 -pt 1 -w \"-0.5," + repeat("0.5", kVerts - 1) + "\"", "1", 0.0},
        {"-id 2 -pt 1 -w \"-1," + repeat("0.5", kVerts - 1) + "\"", "1", 0.0},
        {"-id 2 -pt mask -w \"1.5," + repeat("0.5", kVerts - 1) + "\"", "mask", 1.0},
        {"-id 2 -pt mask -w \"-2," + repeat("0.5", kVerts - 1) + "\"", "mask", 0.0},
        {"-id 2 -pt dq -w \"-1," + repeat("0.5", kVerts - 1) + "\"", "dq", 0.0},
        {"-id 2 -pt dq -w \"1e39," + repeat("0.5", kVerts - 1) + "\"", "dq", 1.0},
    };
    // The earlier cases stay applied, so each case reads back only vertex 0 of its own target.
    for (const Case& c : cases) {
        ok("vln2Layers " + c.args + " pl");
        EXPECT_EQ(layerValues(2, c.target).at(0), c.expected) << c.args;
    }
    // Clamped layer values must leave every composed skin weight inside 0..1.
    for (double w : skinWeights()) {
        EXPECT_GE(w, 0.0);
        EXPECT_LE(w, 1.0);
    }
    // Opacity -1 is stored as 0.0 and 2 as 1.0, read from the layer's attributes JSON.
    ok("vln2Layers -e -id 2 -o -1 pl");
    EXPECT_NE(ok("vln2Layers -q -la -id 2 pl").find("\"opacity\":0.0"), std::string::npos);
    ok("vln2Layers -e -id 2 -o 2 pl");
    EXPECT_NE(ok("vln2Layers -q -la -id 2 pl").find("\"opacity\":1.0"), std::string::npos);
    expectSkinIsFullComposition("clamped values");
}

// An edit of a layer's values before the mesh has layer data fails.
TEST_F(LayersCmd, EditsWithoutLayerDataFail) {
    // The bare plane has no skinCluster, so it has no layer data for these edits to reach.
    ok("polyPlane -n bare");
    for (const char* args : {"-e -id 1 -o 0.5", "-e -id 1 -n x", "-e -id 1 -en false"}) {
        script::Run r = mel(std::string("vln2Layers ") + args + " bare");
        EXPECT_FALSE(r.ok) << args;
        EXPECT_NE(r.error.find("no layer info detected"), std::string::npos) << args << ": " << r.error;
    }
}

// Ids of layers that are not in the tree (never made, removed, undone) are not available.
TEST_F(LayersCmd, DeadLayerIdsAreNotAvailable) {
    // Undoing the add takes id 2 out of the tree; the next add is expected to get id 3.
    ok("vln2Layers -add -n undone pl"); // 2, then undone
    ok("undo");
    ok("vln2Layers -add -n removed pl"); // 3, then removed
    ok("vln2Layers -rm -id 3 pl");
    // Snapshot after the dead ids exist, compared once every refused call below has run.
    const State before = state();
    const std::string weights = "\"" + repeat("0.5", kVerts) + "\"";
    // Checks an undone id, a removed id and one that was never made; each must be refused for
    // every edit and query.
    for (const char* id : {"2", "3", "77"}) {
        SCOPED_TRACE(id);
        const std::string i(id);
        struct Case {
            std::string args;
            std::string error;
        } cases[] = {
            {"-e -id " + i + " -o 0.5", "target layer is not available"},
            {"-e -id " + i + " -n x", "target layer is not available"},
            {"-e -id " + i + " -en false", "target layer is not available"},
            {"-id " + i + " -pt 1 -w " + weights, "target layer is not available"},
            {"-id " + i + " -pt mask", "target layer is not available"},
            {"-rm -id " + i, "target layer is not available"},
            {"-ttm -id " + i, "target layer is not available"},
            {"-e -lmd -id " + i, "target layer is not available"},
            {"-id " + i + " -p 0", "no layer specified"},
            {"-id 1 -p " + i, "no parent under given ID"},
            {"-add -n child -p " + i, "no parent under given ID"},
            {"-cl " + i, "no layer under given ID"},
            {"-q -la -id " + i, "target layer is not available"},
            {"-q -w -pt 1 -id " + i, "target layer is not available"},
        };
        for (const Case& c : cases) {
            script::Run r = mel("vln2Layers " + c.args + " pl");
            EXPECT_FALSE(r.ok) << c.args;
            EXPECT_NE(r.error.find(c.error), std::string::npos) << c.args << ": " << r.error;
        }
    }
    EXPECT_TRUE(before == state());
}

// Removing the current layer makes layer 1 current; undo must make the removed layer current
// again, and when no layer was current, undo must leave none current.
TEST_F(LayersCmd, UndoOfARemovalRestoresTheCurrentLayer) {
    ok("vln2Layers -add -n second pl"); // 2
    ok("vln2Layers -cl 2 pl");
    ok("vln2Layers -rm -id 2 pl");
    EXPECT_EQ(ok("vln2Layers -q -cl pl"), "1");
    ok("undo");
    EXPECT_EQ(ok("vln2Layers -q -cl pl"), "2");
    ok("redo");
    // Clearing the current layer first, so the removal of layer 3 below happens with no layer
    // current.
    ok("vln2Layers -cl 0 pl");         // none current
    ok("vln2Layers -add -n third pl"); // 3
    ok("vln2Layers -rm -id 3 pl");
    ok("undo");
    EXPECT_EQ(ok("vln2Layers -q -cl pl"), "-1");
}

// Names of all layer data nodes in the scene.
std::vector<std::string> dataNodes() { return script::strings("ls -type vln2SkinLayerData"); }

// A skinCluster keeps one data node: attaching again reuses it, through undo and redo.
TEST_F(LayersCmd, AttachingAgainReusesTheDataNode) {
    const State before = state();
    ok("vln2Layers -lda pl");
    EXPECT_EQ(dataNodes(), std::vector<std::string>{"VelaneData_sk"});
    EXPECT_TRUE(before == state());
    ok("undo");
    EXPECT_EQ(dataNodes().size(), 1u);
    ok("redo");
    EXPECT_EQ(dataNodes().size(), 1u);
    EXPECT_TRUE(before == state());
}

// Undoing everything back past the skinCluster's creation and redoing it
// gives the same nodes back, layers included.
TEST_F(LayersCmd, UndoPastTheSkinClusterCreationAndRedoKeepsTheLayers) {
    // A new scene and a flushed queue make every undo entry below one of this test's own creation
    // steps.
    ok("file -new -f");
    mh::UndoQueue::get().flush();
    ok("polyPlane -w 3 -h 3 -sx 3 -sy 3 -n pl");
    ok("select -cl; joint -p -1.5 0 0 -n j0; joint -p 0 0 0 -n j1; joint -p 1.5 0 0 -n j2");
    ok("skinCluster -tsb -mi 3 -n sk j0 j1 j2 pl");
    ok("vln2Layers -lda pl");
    ok("vln2Layers -add -n base pl");
    ok("vln2Layers -add -n top pl");
    ok("vln2Layers -id 2 -pt 1 -w \"" + repeat("0.7", kVerts) + "\" pl");
    const State before = state();
    const size_t entries = mh::UndoQueue::get().size();
    for (size_t i = 0; i < entries; ++i)
        ASSERT_TRUE(mel("undo").ok);
    // Undoing all of them must also take the data node away.
    EXPECT_TRUE(dataNodes().empty());
    for (size_t i = 0; i < entries; ++i) {
        script::Run r = mel("redo");
        ASSERT_TRUE(r.ok) << r.error;
        // Each redo must display no error, not merely succeed.
        EXPECT_EQ(r.error, "");
    }
    EXPECT_EQ(dataNodes().size(), 1u);
    const State after = state();
    EXPECT_EQ(before.layers, after.layers);
    EXPECT_EQ(before.layerValues, after.layerValues);
    EXPECT_EQ(before.skin, after.skin);
    expectSkinIsFullComposition("after redoing everything");
}

} // namespace

// A data node moved to another skinCluster after its layers were bound keeps
// them off both: edits through the new mesh are refused with the reason, and
// neither skinCluster's weights change. Moved back (by undo), the layers drive
// the first skinCluster again.
TEST_F(LayersCmd, ADataNodeMovedToAnotherSkinClusterIsRefused) {
    ok("polyPlane -w 3 -h 3 -sx 3 -sy 3 -n other");
    ok("skinCluster -tsb -mi 3 -n otherSk j0 j1 j2 other");
    auto otherWeights = [] {
        std::vector<double> all;
        for (int v = 0; v < kVerts; ++v) {
            const script::Run r = mel("skinPercent -q -v otherSk other.vtx[" + std::to_string(v) + "]");
            all.insert(all.end(), r.result.doubles.begin(), r.result.doubles.end());
        }
        return all;
    };
    ok("vln2Layers -add -n top pl"); // 2
    const State before = state();
    const std::vector<double> other = otherWeights();
    // Rewires the data node's skinCluster input from sk to otherSk, so the node's layers no longer
    // belong to the mesh now feeding it.
    ok("disconnectAttr sk.message VelaneData_sk.skinCluster");
    ok("connectAttr otherSk.message VelaneData_sk.skinCluster");
    // Both an edit and a query through the other mesh must be refused with the reason naming both
    // skinClusters.
    for (const std::string& args :
         {std::string("-id 2 -pt 2 -w \"") + repeat("1", kVerts) + "\"", std::string("-q -ll")}) {
        const script::Run r = mel("vln2Layers " + args + " other");
        EXPECT_FALSE(r.ok) << args;
        EXPECT_NE(r.error.find("layer data node VelaneData_sk holds the layers of sk and is now connected to otherSk"),
                  std::string::npos)
            << args << ": " << r.error;
    }
    EXPECT_EQ(otherWeights(), other);

    // The two undos reverse the connect and then the disconnect, putting the node back on sk.
    ok("undo; undo");
    EXPECT_TRUE(before == state());
    // Reconnected, the layers again drive sk alone: this edit must leave otherSk's weights as they
    // were.
    ok("vln2Layers -id 2 -pt 2 -w \"" + repeat("1", kVerts) + "\" pl");
    EXPECT_EQ(otherWeights(), other);
    expectSkinIsFullComposition("moved back");
}

// Layers stand for the vertices of one mesh: a skinCluster that deforms two
// meshes gets no data node, and the layers of a data node fed by such a
// skinCluster refuse edits and queries instead of working on no vertices.
TEST_F(LayersCmd, LayersNeedASkinClusterThatDeformsOneMesh) {
    ok("polyPlane -w 3 -h 3 -sx 3 -sy 3 -n twin; polyPlane -n extra");
    ok("skinCluster -tsb -mi 3 -n twinSk j0 j1 j2 twin");
    // Feeding the skinCluster's second output into another mesh makes it deform two meshes.
    ok("connectAttr twinSk.outputGeometry[1] extraShape.inMesh");
    const std::string refusal = "layers need a skinCluster that deforms a single mesh";
    script::Run r = mel("vln2Layers -lda twin");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(refusal), std::string::npos) << r.error;
    // The refused attach made no node; the only one is the node SetUp made for pl.
    EXPECT_EQ(dataNodes().size(), 1u);

    // A data node made by hand and connected to the two-mesh skinCluster must still refuse adds,
    // queries and weight edits.
    ok("createNode vln2SkinLayerData -n twinData; connectAttr twinSk.message twinData.skinCluster");
    const std::string weights = "-id 1 -pt 1 -w \"" + repeat("1", kVerts) + "\"";
    for (const std::string& args : {std::string("-add -n more"), std::string("-q -ll"), weights}) {
        r = mel("vln2Layers " + args + " twin");
        EXPECT_FALSE(r.ok) << args;
        EXPECT_NE(r.error.find(refusal), std::string::npos) << args << ": " << r.error;
    }
}
