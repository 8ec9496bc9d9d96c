// vln2Layers -transferSkinData in-process against the linked plug-in: a dense plane's layer tree copied
// onto a coarse plane over the same area (the coarse one placed there by its transform), the influence
// pairs applied, undo and redo exact on layers and skin weights, and refused requests changing nothing.
#include "engine/skin_layer_manager.h"
#include "host/layer_data_node.h"
#include "host/layer_transfer_host.h"
#include "host/skin_cluster_access.h"

#include "linked_plugin_test.h"

#include "plugin/plugins.h"

#include <maya/MFnMesh.h>
#include <maya/MFnMeshData.h>
#include <maya/MIntArray.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Exercises the layer transfer command in-process by driving the linked plug-in through MEL and
// reading results back as text and numbers. The fixture builds a dense 7 by 7 vertex plane "src"
// and a coarse 4 by 4 vertex plane "dst", whose points are pushed 3 units along x in object space
// and pulled back by its transform, so both planes cover the same world area. It also builds two
// spare planes: "bare" has no skin, and "empty" is skinned but holds no layers. It gives src a
// base layer, a group and a child layer with uneven weights, then flushes the undo queue. Each
// test snapshots dst's layer list and skin weights before a command and compares them after it and
// after undo and redo. The last test records a Scene after every step and walks the whole history
// back and forth, then saves and reopens the file.
script::Run mel(const std::string& text) { return script::melShowingErrors(text); }
std::string ok(const std::string& cmd) { return script::okShowingErrors(cmd); }

using Points = std::vector<std::array<double, 3>>;

// Resolves a node name to its non-intermediate mesh shape. EXPECT is used instead of ASSERT
// because gtest's fatal assertions cannot appear in a function that returns a value, so a failure
// is recorded and the test carries on with whatever path was found.
MDagPath shapePath(const std::string& name) {
    MSelectionList sel;
    sel.add(name.c_str());
    MDagPath path;
    EXPECT_TRUE(sel.getDagPath(0, path));
    EXPECT_TRUE(velane::findNonIntermediateShape(path));
    return path;
}

// Reads every vertex position in the requested space. The fixture asks for world space, so dst's
// transform is included in its positions.
Points points(const std::string& name, MSpace::Space space) {
    MFnMesh fn(shapePath(name));
    MPointArray raw;
    EXPECT_TRUE(fn.getPoints(raw, space));
    Points out;
    for (unsigned i = 0; i < raw.length(); ++i)
        out.push_back({{raw[i].x, raw[i].y, raw[i].z}});
    return out;
}

// Moves a mesh's points in object space (before it is skinned).
void shiftPoints(const std::string& name, double dx) {
    // ASSERT is usable here because the function returns void, and a failed read stops the setup
    // before anything is written.
    MFnMesh fn(shapePath(name));
    MPointArray raw;
    ASSERT_TRUE(fn.getPoints(raw, MSpace::kObject));
    for (unsigned i = 0; i < raw.length(); ++i)
        raw[i].x += dx;
    // Written back in object space so that the later relative move of the transform cancels the
    // shift in world space.
    ASSERT_TRUE(fn.setPoints(raw, MSpace::kObject));
}

// Adapts a size_t-indexed value function to the int-indexed script::numberList, producing the
// quoted list passed to the -w flag.
std::string list(size_t count, const std::function<double(size_t)>& value) {
    return script::numberList(static_cast<int>(count), [&](int v) { return value(static_cast<size_t>(v)); });
}

// Fixture shared by the transfer tests; SetUp rebuilds the whole scene for each test.
class TransferCommand : public LinkedPluginTest {
protected:
    // Indexed by vertex id. Both are filled after the skin clusters exist, and denseAt matches on
    // them.
    Points dense, coarse; // world positions

    void SetUp() override {
        // A forced new scene keeps one test's nodes and layers from leaking into the next.
        ok("file -new -f");
        // Width 1 with 6 subdivisions puts dense vertices every 1/6 from -0.5 to 0.5, which gives
        // 49 of them. With 3 subdivisions the coarse step is 1/3, which is exactly two dense
        // steps, so every coarse vertex lands on a dense one.
        ok("polyPlane -w 1 -h 1 -sx 6 -sy 6 -n src");
        ok("polyPlane -w 1 -h 1 -sx 3 -sy 3 -n dst");
        // The coarse plane sits 3 units off in object space; its transform brings it back.
        shiftPoints("dst", -3.0);
        ok("move -r 3 0 0 dst");
        // bare gets no skin cluster and empty gets one but no layers; the refused-request cases
        // rely on both.
        ok("polyPlane -w 1 -h 1 -sx 1 -sy 1 -n bare");
        ok("polyPlane -w 1 -h 1 -sx 1 -sy 1 -n empty");
        // Three joints in a chain along x, bound to src, dst and empty with at most 3 influences
        // each.
        ok("select -cl; joint -p -0.5 0 0 -n j0; joint -p 0 0 0 -n j1; joint -p 0.5 0 0 -n j2");
        ok("skinCluster -tsb -mi 3 -n skA j0 j1 j2 src");
        ok("skinCluster -tsb -mi 3 -n skB j0 j1 j2 dst");
        ok("skinCluster -tsb -mi 3 -n skC j0 j1 j2 empty");
        // Each skinned mesh gets its layer data before any layer is added to it; bare gets none.
        for (const char* mesh : {"src", "dst", "empty"})
            ok(std::string("vln2Layers -lda ") + mesh);
        ok("vln2Layers -add -n base src");       // 1, the bind weights
        ok("vln2Layers -add -n grp src");        // 2
        ok("vln2Layers -add -n child -p 2 src"); // 3, under grp
        // Opacity 0.75 on the child is checked again on its copy in dst.
        ok("vln2Layers -e -o 0.75 -id 3 src");
        ok("vln2Layers -add -n own dst"); // 1, the bind weights
        // Captured only after the skin clusters exist, so these are the positions the transfer
        // sees.
        dense = points("src", MSpace::kWorld);
        coarse = points("dst", MSpace::kWorld);
        ASSERT_EQ(dense.size(), 49u);
        ASSERT_EQ(coarse.size(), 16u);
        // Asymmetric values on the child, rows below 1.
        auto x = [this](size_t v) { return dense[v][0] + 0.5; };
        auto z = [this](size_t v) { return dense[v][2] + 0.5; };
        ok("vln2Layers -id 3 -pt 0 -w \"" + list(49, [&](size_t v) { return 0.6 * x(v); }) + "\" src");
        ok("vln2Layers -id 3 -pt 1 -w \"" + list(49, [&](size_t v) { return 0.3 * z(v); }) + "\" src");
        ok("vln2Layers -id 3 -pt 2 -w \"" + list(49, [&](size_t v) { return 0.1 * x(v) * z(v); }) + "\" src");
        // The mask runs from 0.2 to 0.9 and dq from 1.0 down to 0.2, so neither channel is uniform
        // and a misplaced vertex would be caught.
        ok("vln2Layers -id 3 -pt mask -w \"" + list(49, [&](size_t v) { return 0.2 + 0.7 * z(v); }) + "\" src");
        ok("vln2Layers -id 3 -pt dq -w \"" + list(49, [&](size_t v) { return 1.0 - 0.8 * x(v); }) + "\" src");
        // Setup ends by flushing the undo queue, so the undo calls in the tests reach back only to
        // this scene.
        mh::UndoQueue::get().flush();
    }

    std::vector<double> values(const std::string& mesh, int id, const std::string& target) {
        return script::layerValues(mesh, id, target);
    }
    std::vector<double> skin(const std::string& mesh, const std::string& cluster, size_t count) {
        return script::skinWeights(cluster, mesh, static_cast<int>(count));
    }
    // The list is compared as a whole string, so ids, names, order and settings must all return
    // exactly.
    std::string layers(const std::string& mesh) { return script::text("vln2Layers -q -ll " + mesh); }
    // The dense vertex at a coarse vertex's world position.
    size_t denseAt(size_t c) const {
        for (size_t d = 0; d < dense.size(); ++d)
            if (std::fabs(dense[d][0] - coarse[c][0]) < 1e-5 && std::fabs(dense[d][2] - coarse[c][2]) < 1e-5)
                return d;
        ADD_FAILURE() << "coarse vertex " << c << " meets no dense vertex";
        return 0;
    }
};

TEST_F(TransferCommand, CopiesTheTreeThroughThePairsAndUndoesExactly) {
    const std::string layersBefore = layers("dst");
    const std::vector<double> skinBefore = skin("dst", "skB", coarse.size());
    const std::vector<double> sourceSkin = skin("src", "skA", dense.size());
    const std::string sourceLayers = layers("src");

    // Pairs read as source then destination: 0 to 2, 1 to 1 and 2 to 0, which is why the
    // comparison below reads dst channel 2 against src channel 0.
    ok("vln2Layers -tsd -im \"0,2,1,1,2,0\" src dst"); // 0 and 2 swap places
    const std::string layersAfter = layers("dst");
    const std::vector<double> skinAfter = skin("dst", "skB", coarse.size());
    // The copies follow the existing layer: base 2, grp 3 holding child 4.
    for (const char* name : {"\"own\"", "\"base\"", "\"grp\"", "\"child\""})
        EXPECT_NE(layersAfter.find(name), std::string::npos) << name << " in " << layersAfter;
    // The copied child carries over its name and opacity, and its parent id points at the new
    // group 3 rather than the source's group 2.
    const std::string child = script::text("vln2Layers -q -la -id 4 dst");
    EXPECT_NE(child.find("\"name\":\"child\""), std::string::npos) << child;
    EXPECT_NE(child.find("\"parentId\":3"), std::string::npos) << child;
    EXPECT_NE(child.find("\"opacity\":0.75"), std::string::npos) << child;

    // Every coarse vertex lies on a dense vertex in world space, which it takes whole.
    const std::vector<std::vector<double>> from = {values("src", 3, "0"), values("src", 3, "1"), values("src", 3, "2"),
                                                   values("src", 3, "mask"), values("src", 3, "dq")};
    // Ordered so that to[k] pairs with from[k]: influence channels follow the mapping, while mask
    // and dq keep their names.
    const std::vector<std::vector<double>> to = {values("dst", 4, "2"), values("dst", 4, "1"), values("dst", 4, "0"),
                                                 values("dst", 4, "mask"), values("dst", 4, "dq")};
    for (size_t k = 0; k < from.size(); ++k) {
        ASSERT_EQ(to[k].size(), coarse.size()) << "channel " << k;
        for (size_t c = 0; c < coarse.size(); ++c)
            EXPECT_NEAR(to[k][c], from[k][denseAt(c)], 1e-5) << "channel " << k << " vertex " << c;
    }
    // Layers 2 and 4 hold influence weights (base and child); swapping columns keeps each row sum
    // at or below 1.
    for (int id : {2, 4}) {
        const std::vector<double> a = values("dst", id, "0"), b = values("dst", id, "1"), c = values("dst", id, "2");
        for (size_t v = 0; v < coarse.size(); ++v)
            EXPECT_LE(a[v] + b[v] + c[v], 1.0 + 1e-6) << "layer " << id << " vertex " << v;
    }
    // The copied layers are composed into dst's skin, so its weights must move.
    EXPECT_NE(skinAfter, skinBefore);
    // The source is read only.
    EXPECT_EQ(layers("src"), sourceLayers);
    EXPECT_EQ(skin("src", "skA", dense.size()), sourceSkin);

    // Two rounds show that an undo after a redo restores the same state again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ok("undo");
        EXPECT_EQ(layers("dst"), layersBefore);
        EXPECT_EQ(skin("dst", "skB", coarse.size()), skinBefore);
        // After undo no layer 2 exists in dst, so the query fails.
        EXPECT_FALSE(mel("vln2Layers -q -la -id 2 dst").ok);
        ok("redo");
        EXPECT_EQ(layers("dst"), layersAfter);
        EXPECT_EQ(skin("dst", "skB", coarse.size()), skinAfter);
        // Compared exactly against the values captured before the first undo.
        EXPECT_EQ(values("dst", 4, "2"), to[0]);
    }
}

// An empty tree composes nothing: the undo has to write the skin weights of
// before the transfer back itself.
TEST_F(TransferCommand, UndoOntoAMeshWithoutLayersGivesItsSkinWeightsBack) {
    // Removing own (id 1) leaves dst with no layers. The flush keeps the removal out of the undo
    // steps that follow.
    ok("vln2Layers -rm -id 1 dst");
    mh::UndoQueue::get().flush();
    ASSERT_EQ(layers("dst"), "[]");
    const std::vector<double> skinBefore = skin("dst", "skB", coarse.size());
    ok("vln2Layers -tsd -im \"0,2,1,1,2,0\" src dst");
    const std::vector<double> skinAfter = skin("dst", "skB", coarse.size());
    // ASSERT, because equal weights would make the undo checks prove nothing.
    ASSERT_NE(skinAfter, skinBefore);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ok("undo");
        EXPECT_EQ(skin("dst", "skB", coarse.size()), skinBefore);
        ok("redo");
        EXPECT_EQ(skin("dst", "skB", coarse.size()), skinAfter);
    }
}

// The undone copies keep their mirrored copies while they are out: a mirror axis changed meanwhile
// must show when the redo brings them back, as on copies made after the change.
TEST_F(TransferCommand, RedoneCopiesMirrorByTheSettingsOfNow) {
    // Turns on mirroring for the child layer in src with both flags true; the copies carry these
    // settings.
    ok("vln2Layers -id 3 -cme -mlw true -mlm true src");
    // dst's mirror mapping swaps influences 0 and 2 across the x axis.
    ok("vln2Layers -cmm -im \"0,2,2,0,1,1\" -ma x dst");
    const std::string transfer = "vln2Layers -tsd -im \"0,0,1,1,2,2\" src dst";
    ok(transfer);
    const std::vector<double> acrossX = skin("dst", "skB", coarse.size());
    ok("undo");
    // The axis changes while the copies are undone.
    ok("vln2Layers -cmm -ma z dst");
    ok("redo");
    const std::vector<double> redone = skin("dst", "skB", coarse.size());
    // Undoing the redo and running the transfer afresh gives the result expected under the z axis.
    ok("undo");
    ok(transfer);
    const std::vector<double> acrossZ = skin("dst", "skB", coarse.size());
    // The axes must give different weights for the equality below to show that the redo used the
    // new axis.
    EXPECT_NE(acrossZ, acrossX);
    EXPECT_EQ(redone, acrossZ);
}

TEST_F(TransferCommand, AnOddLengthMappingUsesItsWholePairsOnly) {
    // The trailing 2 has no partner and is dropped: influences 0 and 1 are carried, but nothing
    // reaches channel 2.
    ok("vln2Layers -tsd -im \"0,0,1,1,2\" src dst");
    for (int id : {2, 4}) {
        // Ids 2 and 4 are the copied base and child layers.
        EXPECT_EQ(values("dst", id, "0").size(), coarse.size()) << id;
        EXPECT_TRUE(values("dst", id, "2").empty()) << id;
    }
}

// Each malformed or impossible request must fail with its message and leave dst's layers and skin
// as they were.
TEST_F(TransferCommand, RefusedRequestsChangeNothing) {
    const std::string layersBefore = layers("dst");
    const std::vector<double> skinBefore = skin("dst", "skB", coarse.size());
    struct Case {
        std::string args;
        std::string error;
    } cases[] = {
        {"-im \"0,x\" src dst", "invalid influences mapping: \"x\" is not an influence index"},
        {"-im \"0,0,1,9\" src dst", "invalid influences mapping: the destination skin cluster has no influence 9"},
        {"-im \"7,0\" src dst", "invalid influences mapping: the source skin cluster has no influence 7"},
        {"-im \"0,0\" src bare", "no second mesh detected"},
        {"-im \"0,0\" bare dst", "no second mesh detected"},
        {"-im \"0,0\" src srcShape", "cannot transfer onto self"},
        {"-im \"0,0\" empty dst", "nothing to transfer: the first mesh has no layers"},
        // Without a pair nothing is carried over: every weight would be written as 0.
        {"src dst", "invalid influences mapping: it holds no pair of influences"},
        {"-im \"2\" src dst", "invalid influences mapping: it holds no pair of influences"},
    };
    for (const Case& c : cases) {
        // mel reports failure in r.ok instead of failing the test, so every case can be checked in
        // turn.
        script::Run r = mel("vln2Layers -tsd " + c.args);
        EXPECT_FALSE(r.ok) << c.args;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.args << ": " << r.error;
        EXPECT_EQ(layers("dst"), layersBefore) << c.args;
        EXPECT_EQ(skin("dst", "skB", coarse.size()), skinBefore) << c.args;
    }
}

TEST_F(TransferCommand, AMeshDataSourceGivesItsPositionsAsWorldPositions) {
    // A stand-alone manager on mesh data holding the dense plane's world positions, as an imported
    // weights file gives: its influence 0 is x + 0.5 there.
    MFnMesh shape(shapePath("src"));
    // The dense plane's face counts and connections give the mesh data src's topology.
    MIntArray counts, connects;
    ASSERT_TRUE(shape.getVertices(counts, connects));
    MPointArray world;
    for (const auto& p : dense)
        world.append(MPoint(p[0], p[1], p[2]));
    MFnMeshData dataFn;
    MObject data = dataFn.create();
    MFnMesh meshFn;
    // Positions are the dense plane's world positions, so the data mesh stands where src stands in
    // world space.
    meshFn.create(static_cast<int>(world.length()), static_cast<int>(counts.length()), world, counts, connects, data);
    velane::SkinLayerManager reference;
    reference.setInputMesh(velane::mayaHandle(data));
    // The manager takes its vertex count from the mesh data, 49 here.
    ASSERT_EQ(reference.vertexCount, dense.size());
    velane::Layer* layer = reference.createLayer();
    layer->setName("imported");
    layer->setParent(reference.root, -1);
    // ensureColumn returns the column index that holds influence 0 in this layer.
    const int32_t column = layer->weights.ensureColumn(0);
    for (size_t v = 0; v < dense.size(); ++v)
        layer->weights.row(static_cast<uint32_t>(v))[column] = static_cast<float>(dense[v][0] + 0.5);

    MSelectionList sel;
    sel.add("dst");
    MObject dst;
    ASSERT_TRUE(sel.getDependNode(0, dst));
    velane::SkinLayerManager* destination = velane::managerFor(dst);
    ASSERT_NE(destination, nullptr);
    std::vector<velane::Layer*> created;
    // The identity matrix leaves the data mesh's positions as they are, so they act as world
    // positions. The single pair sends source influence 0 to destination influence 1.
    velane::transferLayers(reference, data, MMatrix(), *destination, 0, {{0, 1}}, created);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0]->name, "imported");
    // The copy is read from channel 1, the destination side of the pair.
    const std::vector<double> copied = values("dst", static_cast<int>(created[0]->id), "1");
    ASSERT_EQ(copied.size(), coarse.size());
    for (size_t c = 0; c < coarse.size(); ++c)
        EXPECT_NEAR(copied[c], coarse[c][0] + 0.5, 1e-5) << "vertex " << c;
}

} // namespace

namespace {

// Everything a user can see of the two meshes: their layer lists, every channel of every listed
// layer and their skin weights.
struct Scene {
    // One layer-list string per mesh, src first, then dst.
    std::vector<std::string> lists;
    // Five channels per listed layer, in list order.
    std::vector<std::vector<double>> channels;
    std::vector<double> skins;
    // Exact comparison of all three parts; no tolerance, since undo must restore bit-equal values.
    bool operator==(const Scene& o) const { return lists == o.lists && channels == o.channels && skins == o.skins; }
};

Scene sceneNow(size_t denseCount, size_t coarseCount) {
    Scene s;
    for (const char* mesh : {"src", "dst"}) {
        const std::string list = script::text(std::string("vln2Layers -q -ll ") + mesh);
        s.lists.push_back(list);
        // Finds each layer entry in the list text. The 6 skipped characters are the length of
        // {"id": and atoi reads the number that follows.
        for (size_t at = list.find("{\"id\":"); at != std::string::npos; at = list.find("{\"id\":", at + 1)) {
            const int id = std::atoi(list.c_str() + at + 6);
            for (const char* target : {"0", "1", "2", "mask", "dq"})
                s.channels.push_back(script::layerValues(mesh, id, target));
        }
    }
    // src skin weights followed by dst skin weights in one vector.
    s.skins = script::skinWeights("skA", "src", static_cast<int>(denseCount));
    const std::vector<double> d = script::skinWeights("skB", "dst", static_cast<int>(coarseCount));
    s.skins.insert(s.skins.end(), d.begin(), d.end());
    return s;
}

} // namespace

// Mirrors, both transfer commands, a transfer from an imported weights file, effects and removals,
// undone all the way, redone, undone part way and followed by other edits, and saved and reopened:
// every step back gives the scene exactly as it was.
TEST_F(TransferCommand, LongUndoAndRedoSequencesGiveEveryStateBackExactly) {
    // Temporary files for the exported weights and the saved scene, removed at the end.
    const std::string file = ::testing::TempDir() + "velane_transfer_storm.json";
    const std::string scene = ::testing::TempDir() + "velane_transfer_storm.ma";
    ok("vln2Layers -cmm -im \"0,2,2,0,1,1\" -ma x src");
    ok("vln2Layers -cmm -im \"0,2,2,0,1,1\" -ma x dst");
    // Exports src's layers to the JSON file read back by the import step below.
    ok("vln2Tools \"{\\\"tool\\\": \\\"exportJsonFile\\\", \\\"target\\\": \\\"src\\\", \\\"file\\\": \\\"" + file +
       "\\\"}\"");
    // Flushed so that the mirror settings and export lie before the first recorded state.
    mh::UndoQueue::get().flush();
    const std::vector<std::string> steps = {
        "vln2Layers -id 3 -mlw true -mlm true -mld true -md 3 src",
        "vln2Layers -tsd -im \"0,2,1,1,2,0\" src dst",
        "vln2Tools \"{\\\"tool\\\": \\\"transfer\\\", \\\"target\\\": \\\"dst\\\", \\\"source\\\": \\\"src\\\", "
        "\\\"influencesMapping\\\": [0, 0, 1, 1, 2, 2]}\"",
        "vln2Layers -id 4 -cme -mlw true -mlm true dst",
        "vln2Layers -id 4 -mlw true -md 1 dst",
        "vln2Tools \"{\\\"tool\\\": \\\"importJsonFile\\\", \\\"file\\\": \\\"" + file +
            "\\\"}\"; vln2Tools \"{\\\"tool\\\": \\\"transfer\\\", \\\"target\\\": \\\"dst\\\", \\\"source\\\": "
            "\\\"-reference-mesh-\\\", \\\"influencesMapping\\\": [0, 1, 1, 0, 2, 2]}\"",
        "vln2Layers -rm -id 3 dst",
        "vln2Layers -id 3 -mlw true -mlm true -md 1 src",
        "select -r src.vtx[0:9]; vln2Tools \"{\\\"tool\\\": \\\"floodWeights\\\", \\\"target\\\": \\\"src\\\", "
        "\\\"layer\\\": 3, \\\"mode\\\": 1, \\\"intensity\\\": 0.7, \\\"iterations\\\": 1, \\\"influence\\\": 0, "
        "\\\"mirror\\\": true}\"",
        "select -r src.vtx[0:20]; vln2Tools \"{\\\"tool\\\": \\\"floodWeights\\\", \\\"target\\\": \\\"src\\\", "
        "\\\"layer\\\": 3, \\\"mode\\\": 1, \\\"intensity\\\": 0.3, \\\"iterations\\\": 1, \\\"influence\\\": "
        "\\\"mask\\\", \\\"mirror\\\": true}\"",
        "select -r dst.vtx[0:5]; vln2Tools \"{\\\"tool\\\": \\\"unifyWeights\\\", \\\"target\\\": \\\"dst\\\", "
        "\\\"layer\\\": 5}\"",
        "select -cl; vln2Tools \"{\\\"tool\\\": \\\"closestJoint\\\", \\\"target\\\": \\\"dst\\\", \\\"layer\\\": 8, "
        "\\\"influences\\\": [0, 1, 2]}\"",
    };
    // states[0] is the start; states[k + 1] is the scene after steps[k].
    std::vector<Scene> states = {sceneNow(dense.size(), coarse.size())};
    for (const std::string& step : steps) {
        ok(step);
        states.push_back(sceneNow(dense.size(), coarse.size()));
        // Each step must change the scene, or undoing it would prove nothing.
        EXPECT_FALSE(states.back() == states[states.size() - 2]) << step << " changed nothing";
    }
    // A selection made with a step is an undo entry of its own.
    auto undos = [&](size_t k) { return steps[k].rfind("select", 0) == 0 ? "undo; undo" : "undo"; };
    auto redos = [&](size_t k) { return steps[k].rfind("select", 0) == 0 ? "redo; redo" : "redo"; };
    for (int round = 0; round < 2; ++round) {
        // Counts k down from steps.size() - 1 to 0 without wrapping the unsigned index.
        for (size_t k = steps.size(); k-- > 0;) {
            ok(undos(k));
            EXPECT_TRUE(sceneNow(dense.size(), coarse.size()) == states[k])
                << "round " << round << " undo of " << steps[k];
        }
        for (size_t k = 0; k < steps.size(); ++k) {
            ok(redos(k));
            EXPECT_TRUE(sceneNow(dense.size(), coarse.size()) == states[k + 1])
                << "round " << round << " redo of " << steps[k];
        }
    }
    // Part way back, then other edits, undone again.
    for (size_t k = steps.size(); k-- > 4;)
        ok(undos(k));
    ASSERT_TRUE(sceneNow(dense.size(), coarse.size()) == states[4]);
    // Two new edits on top of that state; two undos must bring it back to states[4].
    ok(steps[2]);
    ok("vln2Layers -id 2 -mlw true -mlm true -md 3 dst");
    ok("undo");
    ok("undo");
    EXPECT_TRUE(sceneNow(dense.size(), coarse.size()) == states[4]);
    // Saved under the temporary name as Maya ASCII, then opened into a new scene.
    ok("file -rename \"" + scene + "\"");
    ok("file -save -type \"mayaAscii\"");
    ok("file -new -f");
    ok("file -open -f \"" + scene + "\"");
    // A group's composed weights are filled in again by the first update after loading.
    const Scene reopened = sceneNow(dense.size(), coarse.size());
    // Channels are left out, as the comment above explains; only lists and skins must match
    // straight after loading.
    EXPECT_EQ(reopened.lists, states[4].lists);
    EXPECT_EQ(reopened.skins, states[4].skins);
    // An edit and its undo after reopening must restore the loaded scene exactly.
    ok(steps[4]);
    ok("undo");
    EXPECT_TRUE(sceneNow(dense.size(), coarse.size()) == reopened) << "reopened, mirrored and undone";
    std::remove(file.c_str());
    std::remove(scene.c_str());
}
