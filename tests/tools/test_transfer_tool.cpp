// The transfer tool of vln2Tools in-process: a layer tree copied onto an identical mesh by closest point,
// influence pairs as the JSON list gives them, undo and redo of the created layers, refused calls.
#include "../plugin/linked_plugin_test.h"

#include "tool_calls.h"

#include <cstdio>
#include <string>
#include <functional>
#include <regex>

namespace {

const int kVerts = 25; // a 4 x 4 plane
const int kInfluences = 4;

std::string ok(const std::string& cmd) { return script::okShowingErrors(cmd); }

std::string tools(const std::string& json) { return toolcalls::mel(json); }

std::string list(const std::function<double(int)>& value) { return script::numberList(kVerts, value); }

// Everything a mesh's layers 1 .. count hold, per paint target, and its skin weights.
struct MeshState {
    std::vector<std::vector<double>> values; // [layer * 6 + target]
    std::string layers;
    std::vector<double> skin;
};

class TransferToolTest : public LinkedPluginTest {
protected:
    void SetUp() override {
        ok("file -new -f");
        ok("select -cl; joint -p -2 0 0 -n j0; joint -p 0 0 0 -n j1; joint -p 2 0 0 -n j2");
        ok("select j1; joint -p 0 0 2 -n j3");
        for (const char* mesh : {"pa", "pb"}) {
            ok(std::string("polyPlane -w 4 -h 4 -sx 4 -sy 4 -n ") + mesh);
            ok(std::string("skinCluster -tsb -mi 4 -n sk_") + mesh + " j0 j1 j2 j3 " + mesh);
            ok(std::string("vln2Layers -lda ") + mesh);
        }
        // The source: a base layer and a group with a child that has an opacity.
        ok("vln2Layers -add -n base pa");            // 1: the bind weights
        ok("vln2Layers -add -n group pa");           // 2
        ok("vln2Layers -add -n child -parent 2 pa"); // 3
        ok("vln2Layers -id 3 -pt 2 -w \"" + list([](int v) { return 0.03 * v; }) + "\" pa");
        ok("vln2Layers -id 3 -pt 0 -w \"" + list([](int v) { return 0.2 - 0.005 * v; }) + "\" pa");
        ok("vln2Layers -e -id 3 -opacity 0.7 pa");
        ok("select -cl");
        mh::UndoQueue::get().flush();
    }

    MeshState state(const std::string& mesh, int layerCount) {
        MeshState s;
        for (int id = 1; id <= layerCount; ++id)
            for (const char* target : {"0", "1", "2", "3", "mask", "dq"})
                s.values.push_back(script::layerValues(mesh, id, target));
        s.layers = ok("vln2Layers -q -ll " + mesh);
        s.skin = script::skinWeights("sk_" + mesh, mesh, kVerts);
        return s;
    }
};

void expectNear(const std::vector<double>& got, const std::vector<double>& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-6) << what << " at " << i;
}

// The same layer tree with the same values to float precision, and the same skin weights.
void expectSameLayers(const MeshState& got, const MeshState& want) {
    EXPECT_EQ(got.layers, want.layers);
    for (size_t i = 0; i < want.values.size(); ++i)
        expectNear(got.values[i], want.values[i],
                   "layer " + std::to_string(i / 6 + 1) + " target " + std::to_string(i % 6));
    expectNear(got.skin, want.skin, "skin weights");
}

TEST_F(TransferToolTest, IdenticalMeshGetsEveryLayerAndTheSameSkinWeights) {
    // A mask on the child and dq on the base travel too.
    ok("vln2Layers -id 3 -pt mask -w \"" + list([](int v) { return 1.0 - 0.04 * v; }) + "\" pa");
    ok("vln2Layers -id 1 -pt dq -w \"" + list([](int v) { return 0.01 * v; }) + "\" pa");
    const MeshState source = state("pa", 3);
    const MeshState before = state("pb", 0);
    ok(tools("{\"tool\": \"transfer\", \"target\": \"pb\", \"source\": \"pa\", "
             "\"influencesMapping\": [0, 0, 1, 1, 2, 2, 3, 3]}"));
    const MeshState after = state("pb", 3);
    expectSameLayers(after, source);

    // Undo takes exactly the created layers out; redo puts them back on top with the same data.
    ok("undo");
    const MeshState undone = state("pb", 0);
    EXPECT_EQ(undone.layers, before.layers);
    EXPECT_EQ(undone.skin, before.skin);
    EXPECT_TRUE(script::melShowingErrors("vln2Layers -q -w -pt 0 -id 1 pb").result.doubles.empty());
    ok("redo");
    const MeshState redone = state("pb", 3);
    EXPECT_EQ(redone.layers, after.layers);
    EXPECT_EQ(redone.values, after.values);
    EXPECT_EQ(redone.skin, after.skin);
}

TEST_F(TransferToolTest, UndoTakesOutOnlyTheCopiesAndRedoPutsThemOnTop) {
    ok("vln2Layers -add -n own pb"); // 1
    const std::string own = ok("vln2Layers -q -ll pb");
    ToolsCommand command;
    ASSERT_TRUE(toolcalls::run(command, "{\"tool\": \"transfer\", \"target\": \"pb\", \"source\": \"pa\", "
                                        "\"influencesMapping\": [2, 2]}"));
    ASSERT_TRUE(command.isUndoable());
    const std::string names = "\"name\":\"own\".*\"name\":\"base\".*\"name\":\"group\".*\"name\":\"child\"";
    EXPECT_TRUE(std::regex_search(ok("vln2Layers -q -ll pb"), std::regex(names)));

    ASSERT_TRUE(command.undoIt());
    EXPECT_EQ(ok("vln2Layers -q -ll pb"), own);
    ok("vln2Layers -add -n later pb"); // a layer added while the copies are out
    ASSERT_TRUE(command.redoIt());
    const std::string redone = ok("vln2Layers -q -ll pb");
    EXPECT_TRUE(std::regex_search(
        redone, std::regex("\"name\":\"own\".*\"name\":\"later\".*\"name\":\"base\".*\"name\":\"group\""
                           ".*\"name\":\"child\"")))
        << redone;
    // The copies keep their ids and their values.
    expectNear(script::layerValues("pb", 4, "2"), script::layerValues("pa", 3, "2"), "child");
}

TEST_F(TransferToolTest, PairsComeFromTheListTwoByTwo) {
    // [1, 2, 3]: the pair (1, 2) only; 3 has no partner.
    ok(tools("{\"tool\": \"transfer\", \"target\": \"pb\", \"source\": \"pa\", \"influencesMapping\": [1, 2, 3]}"));
    const std::vector<double> sourceColumn = script::layerValues("pa", 1, "1");
    expectNear(script::layerValues("pb", 1, "2"), sourceColumn, "influence 1 moved to 2");
    for (const char* other : {"0", "1", "3"}) {
        const std::vector<double> values = script::layerValues("pb", 1, other);
        for (double x : values)
            EXPECT_EQ(x, 0.0) << "influence " << other;
    }
}

TEST_F(TransferToolTest, RefusedTransfersChangeNothing) {
    const MeshState before = state("pb", 0);
    struct Case {
        const char* json;
        MStatus::MStatusCode code;
    };
    const Case cases[] = {
        {"{\"tool\": \"transfer\", \"target\": \"pa\", \"source\": \"pa\", \"influencesMapping\": [0, 0]}",
         MStatus::kFailure},
        {"{\"tool\": \"transfer\", \"target\": \"pb\", \"source\": \"pa\", \"influencesMapping\": [0]}",
         MStatus::kInvalidParameter},
        {"{\"tool\": \"transfer\", \"target\": \"pb\", \"source\": \"pa\"}", MStatus::kInvalidParameter},
        {"{\"tool\": \"transfer\", \"target\": \"pb\", \"source\": \"pa\", \"influencesMapping\": \"0,0\"}",
         MStatus::kInvalidParameter},
        {"{\"tool\": \"transfer\", \"target\": \"pb\", \"source\": \"pa\", \"influencesMapping\": [0, 9]}",
         MStatus::kInvalidParameter},
        {"{\"tool\": \"transfer\", \"target\": \"pb\", \"source\": \"nothing\", \"influencesMapping\": [0, 0]}",
         MStatus::kFailure},
        {"{\"tool\": \"transfer\", \"target\": \"pb\", \"source\": \"-reference-mesh-\", \"influencesMapping\": [0, "
         "0]}",
         MStatus::kFailure},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toolcalls::direct(c.json).statusCode(), c.code) << c.json;
    const MeshState after = state("pb", 0);
    EXPECT_EQ(after.layers, before.layers);
    EXPECT_EQ(after.skin, before.skin);
}

TEST_F(TransferToolTest, ExportImportAndTransferGiveBackEveryLayer) {
    // The file carries weights, not masks or dq: the source has none of them here.
    const std::string file = ::testing::TempDir() + "velane_tools_roundtrip.json";
    std::remove(file.c_str());
    const MeshState source = state("pa", 3);
    const MeshState before = state("pb", 0);

    ToolsCommand exporter;
    ASSERT_TRUE(
        toolcalls::run(exporter, "{\"tool\": \"exportJsonFile\", \"target\": \"pa\", \"file\": \"" + file + "\"}"));
    EXPECT_FALSE(exporter.isUndoable());
    const std::string imported = ok(tools("{\"tool\": \"importJsonFile\", \"file\": \"" + file + "\"}"));
    EXPECT_EQ(imported.rfind("{\"influences\":[", 0), 0u) << imported;

    ok(tools("{\"tool\": \"transfer\", \"target\": \"pb\", \"source\": \"-reference-mesh-\", "
             "\"influencesMapping\": [0, 0, 1, 1, 2, 2, 3, 3]}"));
    const MeshState after = state("pb", 3);
    expectSameLayers(after, source);
    ok("undo");
    EXPECT_EQ(state("pb", 0).skin, before.skin);

    // The reference mesh now answers as a target too. Its changes are not undoable: the next import
    // destroys its layers.
    ToolsCommand unify;
    EXPECT_TRUE(toolcalls::run(unify, "{\"tool\": \"unifyWeights\", \"target\": \"-reference-mesh-\", \"layer\": 3}"));
    EXPECT_FALSE(unify.isUndoable());
    EXPECT_TRUE(toolcalls::direct("{\"tool\": \"exportJsonFile\", \"target\": \"-reference-mesh-\", \"file\": \"" +
                                  file + "\"}"));
    std::remove(file.c_str());
}

// A pair naming an influence its source lacks is refused the same way whether the source is a scene mesh
// or a weights file read back: the message names the influence, no layer is made and no undo entry left.
TEST_F(TransferToolTest, PairsNamingAnInfluenceTheSourceLacksAreRefused) {
    const std::string file = ::testing::TempDir() + "velane_tools_lacking.json";
    std::remove(file.c_str());
    ASSERT_TRUE(toolcalls::direct("{\"tool\": \"exportJsonFile\", \"target\": \"pa\", \"file\": \"" + file + "\"}"));
    ok(tools("{\"tool\": \"importJsonFile\", \"file\": \"" + file + "\"}"));
    std::remove(file.c_str());
    mh::UndoQueue::get().flush();
    const MeshState before = state("pb", 0);
    const struct {
        const char* source;
        const char* mapping;
        const char* error;
    } cases[] = {
        {"pa", "[0, 0, 7, 1]", "\"influencesMapping\": the source has no influence 7"},
        {"-reference-mesh-", "[0, 0, 7, 1]", "\"influencesMapping\": the weights file has no influence 7"},
        {"-reference-mesh-", "[0, 0, 1, 9]", "\"influencesMapping\": the destination has no influence 9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " " + c.mapping);
        script::Run r = script::melShowingErrors(tools(std::string("{\"tool\": \"transfer\", \"target\": \"pb\", ") +
                                                       "\"source\": \"" + c.source +
                                                       "\", \"influencesMapping\": " + c.mapping + "}"));
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        EXPECT_EQ(mh::UndoQueue::get().size(), 0u);
        const MeshState after = state("pb", 0);
        EXPECT_EQ(after.layers, before.layers);
        EXPECT_EQ(after.skin, before.skin);
    }
    // Influences the file lists go through.
    ok(tools("{\"tool\": \"transfer\", \"target\": \"pb\", \"source\": \"-reference-mesh-\", "
             "\"influencesMapping\": [3, 1]}"));
    expectNear(script::layerValues("pb", 1, "1"), script::layerValues("pa", 1, "3"), "influence 3 moved to 1");
}

TEST_F(TransferToolTest, FileToolsNeedAFile) {
    struct Case {
        std::string json;
        MStatus::MStatusCode code;
    };
    const Case cases[] = {
        {"{\"tool\": \"exportJsonFile\", \"target\": \"pa\", \"file\": \"\"}", MStatus::kInvalidParameter},
        {"{\"tool\": \"exportJsonFile\", \"target\": \"pa\"}", MStatus::kInvalidParameter},
        {"{\"tool\": \"exportJsonFile\", \"target\": \"nothing\", \"file\": \"x.json\"}", MStatus::kFailure},
        {"{\"tool\": \"importJsonFile\"}", MStatus::kInvalidParameter},
        {"{\"tool\": \"importJsonFile\", \"file\": 3}", MStatus::kInvalidParameter},
        {"{\"tool\": \"importJsonFile\", \"file\": \"" + ::testing::TempDir() + "velane_no_such_file.json\"}",
         MStatus::kFailure},
    };
    for (const Case& c : cases) {
        mh::Scene::get().clearMessages();
        EXPECT_EQ(toolcalls::direct(c.json).statusCode(), c.code) << c.json;
        EXPECT_FALSE(mh::Scene::get().messages().empty()) << "a refused call shows why: " << c.json;
    }
}

} // namespace
