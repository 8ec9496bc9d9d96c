// The JSON weights file, in-process against the linked plug-in: a skinned plane's layers written
// and read back as the reference mesh, the file's exact text, the reading rules, refused
// documents and refused destinations.
#include "engine/exceptions.h"
#include "engine/layer.h"
#include "engine/layer_json.h"
#include "engine/skin_layer_manager.h"
#include "host/json_weights_file.h"
#include "host/layer_data_node.h"
#include "host/reference_mesh.h"
#include "host/skin_cluster_access.h"

#include "linked_plugin_test.h"

#include <maya/MFnMesh.h>
#include <maya/MIntArray.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>

#include <rapidjson/document.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <set>
#include <sstream>
#include <unistd.h>

using namespace velane;
namespace fs = std::filesystem;

namespace {

// Runs one MEL command through script::okShowingErrors; setup steps use it and mostly drop the
// returned text.
std::string ok(const std::string& cmd) { return script::okShowingErrors(cmd); }

// Reads the whole file in binary mode, so the exported text compares byte for byte with no newline
// translation.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Binary mode with the default output flags truncates an existing file. This plants the exact
// bytes that an import reads, or that an export must replace or keep.
void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Every entry below `dir`, recursively, as a path relative to it. The sorted set lets a
// before/after comparison show that an export left no extra file behind. A symbolic link is listed
// as its own entry and is not followed.
std::set<std::string> listing(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        names.insert(entry.path().lexically_relative(dir).string());
    return names;
}

// A layer's name, enabled flag, opacity, effects (mask, weights, dq) and every weights column as
// influence=values. Nine digits tell floats apart.
std::string properties(const Layer& layer) {
    // Nine significant digits are enough to tell any two floats apart, so values that differ in
    // the last bit print differently. The three effect flags stream as 0 or 1 digits: "fx101"
    // means mirrorMask and mirrorDq are set and mirrorWeights is not.
    std::ostringstream s;
    s << std::setprecision(9) << layer.name << (layer.enabled ? " on " : " off ") << layer.opacity << " fx"
      << layer.effects.config.mirrorMask << layer.effects.config.mirrorWeights << layer.effects.config.mirrorDq;
    const LayerWeights& w = layer.weights;
    // Only the used columns are printed, each as influence=values over all rows. Column 17 over 8
    // rows gives " 17=1,0.5,0.25,0.125,0.0625,0,0,0".
    for (uint32_t c = 0; w.hasData() && c < w.usedColumns(); ++c) {
        s << " " << w.columnInfluences[c] << "=";
        for (uint32_t v = 0; v < w.rows; ++v)
            s << (v ? "," : "") << w.row(v)[c];
    }
    return s.str();
}

// One layer as a line: id:name@parent#index (parent "-" outside the tree), then its properties.
std::string describe(const Layer& layer) {
    // "-" marks a layer with no parent, which the import leaves out of the tree while keeping it
    // in `layers`. Otherwise this is the parent id and the index among its siblings, and the
    // root's id shows as 0.
    std::string place = "-";
    if (layer.parent)
        place = std::to_string(layer.parent->id) + "#" + std::to_string(layer.indexInParent());
    const std::string rest = properties(layer);
    // properties() starts with the name, so the substring drops that copy and "id:name@place" goes
    // in front. File layer "f2" given id 5 at root index 0 becomes "5:f2@0#0 on 1 fx000".
    return std::to_string(layer.id) + ":" + layer.name + "@" + place + rest.substr(layer.name.size());
}

// The tree depth first, one line per layer indented by its depth, without ids.
std::string describeTree(const Layer& parent, const std::string& indent = "") {
    // No ids appear, so two managers whose trees differ only in layer ids give the same text. The
    // export/import comparison relies on this.
    std::string out;
    for (const Layer* child : parent.children)
        out += indent + properties(*child) + "\n" + describeTree(*child, indent + "  ");
    return out;
}

// Every layer but the root, in id order, one line each.
std::string describe(const SkinLayerManager& manager) {
    // The root is skipped. Layers kept in `layers` but left out of the tree still get a line, with
    // "-" as their place.
    std::string out;
    for (const auto& [id, layer] : manager.layers)
        if (layer.get() != manager.root)
            out += describe(*layer) + "\n";
    return out;
}

// The ids of the tree depth first, with the nesting in brackets: "1 2[3 4] 5".
std::string treeOf(const Layer& parent) {
    // Only ids and nesting, without properties, so renumbering and reparenting can be checked
    // apart from the layers' contents.
    std::string out;
    for (const Layer* child : parent.children) {
        out += (out.empty() ? "" : " ") + std::to_string(child->id);
        if (!child->children.empty())
            out += "[" + treeOf(*child) + "]";
    }
    return out;
}

// An 8-vertex strip of 6 triangles (vertices 0-3 along the bottom, 4-7 above them).
const char* const kStripMesh = R"("mesh": {"triangles": [0, 1, 5, 0, 5, 4, 1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6],
    "vertPositions": [0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 0, 1, 0, 1, 1, 0, 2, 1, 0, 3, 1, 0]})";
// One influence at index 0 with path "|j0". The import result must hand this back unchanged.
const char* const kOneInfluence = R"("influences": [{"pivot": [0.0, 0.0, 0.0], "path": "|j0", "index": 0}])";

// Wraps a "layers" array into a full document with the 8-vertex strip and one influence, so every
// weights array is padded or cut to 8 values.
std::string stripDocument(const std::string& layers) {
    return std::string("{") + kStripMesh + ", " + kOneInfluence + ", \"layers\": " + layers + "}";
}

// Each test gets a new scene, no reference mesh and its own scratch folder.
class JsonWeightsFile : public LinkedPluginTest {
protected:
    void SetUp() override {
        // Clearing the reference mesh as well means no earlier import can satisfy a check.
        ok("file -new -f");
        clearReferenceMesh();
        // mkdtemp rewrites the XXXXXX in place and creates the folder, so the buffer must be a
        // writable array.
        char name[] = "/tmp/velane-json-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override {
        clearReferenceMesh();
        std::error_code ec;
        // Gives the owner full rights on the folder before removing it, so removal is not blocked
        // by rights. The error_code overloads keep teardown from throwing when a step fails.
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
    }

    // A plane of `sx` x 1 faces (2 (sx + 1) vertices) skinned to joints j0 .. j<joints - 1> along x,
    // with layer data attached.
    SkinLayerManager& skinnedPlane(int sx, int joints) {
        // With `-sy 1` the plane has 2 (sx + 1) vertices: sx = 3 gives 8 and sx = 1 gives 4.
        ok("polyPlane -w 1 -h 1 -sx " + std::to_string(sx) + " -sy 1 -n pl");
        std::string names;
        for (int j = 0; j < joints; ++j) {
            const std::string name = "j" + std::to_string(j);
            // Clearing the selection first makes each joint a top-level joint rather than a child
            // of the previous one, which is why paths read "|j0". The joints sit at x = -0.5, 0,
            // 0.5, ...
            ok("select -cl; joint -p " + std::to_string(-0.5 + j * 0.5) + " 0 0 -n " + name);
            names += " " + name;
        }
        // Binds the plane to the selected joints with at most 3 influences per vertex.
        ok("skinCluster -tsb -mi 3 -n sk" + names + " pl");
        ok("vln2Layers -lda pl");
        MSelectionList list;
        list.add("pl");
        MObject node;
        list.getDependNode(0, node);
        // EXPECT rather than ASSERT: gtest's ASSERT macros only work in functions returning void,
        // and this one returns a reference.
        SkinLayerManager* manager = managerFor(node);
        EXPECT_NE(manager, nullptr);
        return *manager;
    }

    // Every path a test writes lies inside the scratch folder, so listing() and teardown see all
    // of them.
    std::string file(const std::string& name) const { return (dir / name).string(); }

    // Writes `text` to a file and imports it; the failure message when refused ("" on success).
    std::string importText(const std::string& text, std::string* result = nullptr) {
        const std::string path = file("in.json");
        writeFile(path, text);
        return importMessage(path, result);
    }

    // Turns a refusal into its message text. Exceptions other than StatusException still propagate
    // and fail the test.
    static std::string importMessage(const std::string& path, std::string* result = nullptr) {
        try {
            const std::string r = importJsonWeightsFile(path);
            if (result)
                *result = r;
            return "";
        } catch (const StatusException& e) {
            return e.what();
        }
    }

    // Set by SetUp from mkdtemp.
    fs::path dir;
};

TEST_F(JsonWeightsFile, ExportedLayersImportAsTheReferenceMesh) {
    // Three faces give 8 vertices and three joints give three influences.
    SkinLayerManager& manager = skinnedPlane(3, 3); // 8 vertices
    ok("vln2Layers -add -n base pl");               // 1: the bind weights
    ok("vln2Layers -add -n group pl");              // 2
    ok("vln2Layers -add -n child -p 2 pl");         // 3, inside 2
    ok("vln2Layers -add -n inner -p 2 pl");         // 4, inside 2 above 3
    ok("vln2Layers -add -n top pl");                // 5
    // `-pt` picks the target (an influence index, mask or dq), and `-w` gives one value per
    // vertex, eight here.
    ok("vln2Layers -id 3 -pt 0 -w \"0.1,0.2,0.3,0.4,0.5,0.6,0.7,0.8\" pl");
    ok("vln2Layers -id 3 -pt 2 -w \"0.3,0,0.125,0,1,0,0.9,0.01\" pl");
    ok("vln2Layers -id 3 -pt mask -w \"0.5,0.5,0.5,0.5,1,1,1,1\" pl");
    ok("vln2Layers -id 3 -pt dq -w \"1,1,1,1,0,0,0,0\" pl");
    ok("vln2Layers -e -id 3 -o 0.3 pl");
    ok("vln2Layers -e -id 4 -en false pl");
    ok("vln2Layers -id 5 -pt 1 -w \"1,1,1,1,1,1,1,1\" pl");
    ok("vln2Layers -id 5 -cme -mlw true pl");
    // After this the group and its children hang below layer 5, so a file listing each parent
    // before its children must write 5 before 2, 3 and 4.
    ok("vln2Layers -id 2 -p 5 pl"); // the group and its children now below a layer with a higher id
    // Set directly on the layer. mirrorDq has to survive the round trip next to the mirrorWeights
    // flag set by the command above.
    manager.findLayer(4)->effects.config.mirrorDq = true;

    // The old file must be replaced, and the listing afterwards shows only weights.json, with no
    // second file next to it.
    const std::string path = file("weights.json");
    writeFile(path, "an older file");
    exportJsonWeightsFile(manager, path);
    EXPECT_EQ(listing(dir), std::set<std::string>{"weights.json"});

    const std::string result = importJsonWeightsFile(path);
    const ReferenceMesh& reference = referenceMesh();
    ASSERT_FALSE(reference.empty());
    const SkinLayerManager& imported = *reference.manager;

    // The same tree, names, flags, opacities, effects and weights (every number read back to the
    // same float); masks and dq weights are not in the file. Ids 2, 3 and 4 come after 5 in the
    // file, so they are taken by then and the layers get new ones.
    EXPECT_EQ(treeOf(*manager.root), "1 5[2[3 4]]");
    // Layers 1 and 5 keep their ids. The file's 2, 3 and 4 then get 6, 7 and 8 in that order, with
    // the same nesting.
    EXPECT_EQ(treeOf(*imported.root), "1 5[6[7 8]]");
    // describeTree() ignores ids, so this checks names, flags, opacities, effects and weights in
    // tree order despite the renumbering.
    EXPECT_EQ(describeTree(*imported.root), describeTree(*manager.root));
    // Both counts include the root, so the import neither drops nor adds a layer.
    EXPECT_EQ(imported.layers.size(), manager.layers.size());
    for (const auto& [id, layer] : imported.layers) {
        EXPECT_FALSE(layer->mask.exists()) << id;
        EXPECT_FALSE(layer->dq.exists()) << id;
    }
    // The source did have a mask and dq weights on layer 3, so their absence after import comes
    // from the file and not from the setup.
    EXPECT_TRUE(manager.findLayer(3)->mask.exists() && manager.findLayer(3)->dq.exists());

    // The mesh: the skinned mesh's points and triangles.
    MFnMesh original(handleObject(manager.inputMesh)), copy(reference.meshData);
    MPointArray a, b;
    original.getPoints(a, MSpace::kObject);
    copy.getPoints(b, MSpace::kObject);
    ASSERT_EQ(imported.vertexCount, 8u);
    ASSERT_EQ(b.length(), a.length());
    for (unsigned i = 0; i < a.length(); ++i)
        EXPECT_TRUE(a[i] == b[i]) << i;
    // Only the flattened triangle vertex lists are compared; the per-polygon triangle counts are
    // read but not checked.
    MIntArray countsA, countsB, trianglesA, trianglesB;
    original.getTriangles(countsA, trianglesA);
    copy.getTriangles(countsB, trianglesB);
    ASSERT_EQ(trianglesB.length(), trianglesA.length());
    for (unsigned i = 0; i < trianglesA.length(); ++i)
        EXPECT_EQ(trianglesB[i], trianglesA[i]) << i;

    // The result hands back the file's influences: those of the skinCluster.
    rapidjson::Document got, expected;
    got.Parse(result.c_str());
    // Builds the expected influences from the skinCluster itself. Comparing parsed documents
    // instead of strings keeps formatting out of the check.
    expected.Parse(writeInfluenceInfoJson(readInfluences(SkinClusterPlugs(handleObject(manager.skinCluster)))).c_str());
    ASSERT_TRUE(got.IsObject() && got.HasMember("influences")) << result;
    EXPECT_EQ(got["influences"].Size(), 3u);
    EXPECT_TRUE(got["influences"] == expected) << result;
}

TEST_F(JsonWeightsFile, FileTextIsIndentedWithArraysOnOneLine) {
    // One face gives 4 vertices; the single joint j0 shows up as the file's only influence.
    SkinLayerManager& manager = skinnedPlane(1, 1); // 4 vertices, one joint at x = -0.5
    ok("vln2Layers -add -n base pl");
    // The MEL escapes yield the name `top "1"`, so the file has to escape the quotes inside a JSON
    // string.
    ok("vln2Layers -add -n \"top \\\"1\\\"\" pl");
    // 0.3 is stored as a float, and the file prints that float widened to double,
    // 0.30000001192092896, so reading it back gives the same float.
    ok("vln2Layers -id 2 -pt 0 -w \"0.3,0,1,0.25\" pl");
    ok("vln2Layers -e -id 2 -o 0.5 pl");
    // Sets layer 2's paint target, which appears as "paintTarget": "mask", while the base layer's
    // target is null.
    ok("vln2Layers -e -id 2 -pt mask pl");
    const std::string path = file("tiny.json");
    exportJsonWeightsFile(manager, path);
    // The expected text uses four-space indents, keeps number arrays on one line, and opens an
    // object inside an array on the bracket's line. The base layer holds the bind weights, 1.0 on
    // every vertex.
    EXPECT_EQ(readFile(path), R"({
    "mesh": {
        "triangles": [0, 1, 3, 0, 3, 2],
        "vertPositions": [-0.5, 0.0, 0.5, 0.5, 0.0, 0.5, -0.5, 0.0, -0.5, 0.5, 0.0, -0.5]
    },
    "influences": [{
            "pivot": [-0.5, 0.0, 0.0],
            "path": "|j0",
            "index": 0,
            "labelText": "",
            "labelSide": 0
        }],
    "layers": [{
            "id": 1,
            "name": "base",
            "enabled": true,
            "opacity": 1.0,
            "index": 0,
            "paintTarget": null,
            "parentId": null,
            "children": [],
            "effects": {
                "mirrorMask": false,
                "mirrorWeights": false,
                "mirrorDq": false
            },
            "influences": {
                "0": [1.0, 1.0, 1.0, 1.0]
            }
        }, {
            "id": 2,
            "name": "top \"1\"",
            "enabled": true,
            "opacity": 0.5,
            "index": 1,
            "paintTarget": "mask",
            "parentId": null,
            "children": [],
            "effects": {
                "mirrorMask": false,
                "mirrorWeights": false,
                "mirrorDq": false
            },
            "influences": {
                "0": [0.30000001192092896, 0.0, 1.0, 0.25]
            }
        }]
})");

    // Through a symbolic link: the file it points to is replaced, the link stays.
    const std::string text = readFile(path);
    // Spoils the target first, so matching text afterwards proves the export through the link
    // rewrote it.
    writeFile(path, "old");
    // The link's target is relative and resolves inside the scratch folder.
    fs::create_symlink("tiny.json", file("link.json"));
    exportJsonWeightsFile(manager, file("link.json"));
    EXPECT_TRUE(fs::is_symlink(file("link.json")));
    EXPECT_EQ(readFile(path), text);
    // Exactly the link and its target: no other file appeared beside them.
    EXPECT_EQ(listing(dir), (std::set<std::string>{"link.json", "tiny.json"}));
}

TEST_F(JsonWeightsFile, ImportRules) {
    // One import with its expected describe() output, tree shape and concatenated warnings.
    struct Case {
        const char* what;
        std::string layers;
        std::string layersRead; // describe() of the imported manager
        std::string tree;
        std::string warning; // shown by the import ("" none)
    };
    // Traced expectations: opacity 2 reads as 1 and -1e30 as 0, and a missing name leaves it empty
    // ("1:@0#0"). Key "3x" counts as influence 3 and "x" as 0. Five values fall outside 0..1
    // (-0.5, 2, -1e-9, 1.0000001, 3e38). A parentId of 0 puts a layer under the root, while a
    // self-reference, -1 or 99 leaves it out of the tree.
    const Case cases[] = {
        {"opacity as any number; a non-number keeps 1",
         R"([{"id": 1, "opacity": 0}, {"id": 2, "opacity": 0.0}, {"id": 3, "opacity": 1}, {"id": 4, "opacity": 0.5},
             {"id": 5, "opacity": "x"}, {"id": 6, "opacity": 2}, {"id": 7, "opacity": -1e30}])",
         "1:@0#0 on 0 fx000\n2:@0#1 on 0 fx000\n3:@0#2 on 1 fx000\n4:@0#3 on 0.5 fx000\n5:@0#4 on 1 fx000\n"
         "6:@0#5 on 1 fx000\n7:@0#6 on 0 fx000\n",
         "1 2 3 4 5 6 7", ""},
        {"short influence arrays end in zeros, long ones are cut at the vertex count; keys by leading digits",
         R"([{"id": 1, "name": "a", "influences": {"17": [1, 0.5, 0.25, 0.125, 0.0625],
             "3x": [0, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875, 1, 0.5], "x": [0.5]}}])",
         "1:a@0#0 on 1 fx000 17=1,0.5,0.25,0.125,0.0625,0,0,0 3=0,0.125,0.25,0.375,0.5,0.625,0.75,0.875 "
         "0=0.5,0,0,0,0,0,0,0\n",
         "1", ""},
        // Weights are fractions, as the layers command and saved scenes keep them: negative ones would
        // become negative skin weights once transferred.
        {"weights outside 0..1 are clamped, with a warning",
         R"([{"id": 1, "influences": {"0": [-0.5, 2, 0.25, 1, 0, -1e-9, 1.0000001, 0.5]}},
             {"id": 2, "influences": {"1": [3e38]}}])",
         "1:@0#0 on 1 fx000 0=0,1,0.25,1,0,0,1,0.5\n2:@0#1 on 1 fx000 1=1,0,0,0,0,0,0,0\n", "1 2",
         "Velane: the weights file \"<file>\" held 5 weights outside 0..1; they were clamped"},
        {"parents by the file's ids, appended in file order; a parent listed later or unknown leaves the layer out",
         R"([{"id": 4, "name": "f4", "parentId": 2}, {"id": 2, "name": "f2", "parentId": null},
             {"id": 3, "name": "f3", "parentId": 2}, {"id": 5, "name": "f5", "parentId": 2},
             {"id": 6, "name": "f6", "parentId": 0}, {"id": 7, "name": "f7", "parentId": 99},
             {"id": 8, "name": "f8", "parentId": -1}, {"id": 9, "name": "f9", "parentId": 9},
             {"id": 10, "name": "f10", "parentId": 4}, {"id": 11, "name": "f11"}])",
         // Layer ids are kept while not taken: file id 4 takes 4, so file ids 2, 3, ... become 5, 6, ...
         "4:f4@- on 1 fx000\n5:f2@0#0 on 1 fx000\n6:f3@5#0 on 1 fx000\n7:f5@5#1 on 1 fx000\n8:f6@0#1 on 1 fx000\n"
         "9:f7@- on 1 fx000\n10:f8@- on 1 fx000\n11:f9@- on 1 fx000\n12:f10@4#0 on 1 fx000\n13:f11@0#2 on 1 fx000\n",
         "5[6 7] 8 13", ""},
        {"ids already used or missing take the next free id",
         R"([{"id": 3, "name": "a"}, {"id": 3, "name": "b"}, {"name": "c"}, {"id": 2, "name": "d", "parentId": 3}])",
         "3:a@0#0 on 1 fx000\n4:b@0#1 on 1 fx000\n5:c@0#2 on 1 fx000\n6:d@3#0 on 1 fx000\n", "3[6] 4 5", ""},
        {"enabled is true unless false; effects take booleans only",
         R"([{"id": 1, "enabled": false}, {"id": 2, "enabled": "no"}, {"id": 3, "enabled": 0},
             {"id": 4, "effects": {"mirrorMask": true, "mirrorWeights": 1, "mirrorDq": true}}])",
         "1:@0#0 off 1 fx000\n2:@0#1 on 1 fx000\n3:@0#2 on 1 fx000\n4:@0#3 on 1 fx101\n", "1 2 3 4", ""},
        {"no layers", "[]", "", "", ""},
    };
    // Messages are cleared before each import, so only that case's warnings are gathered, joined
    // without separators.
    for (const Case& c : cases) {
        std::string result;
        mh::Scene::get().clearMessages();
        ASSERT_EQ(importText(stripDocument(c.layers), &result), "") << c.what;
        std::string warnings;
        for (const mh::DisplayedMessage& m : mh::Scene::get().messages())
            if (m.kind == mh::DisplayedMessage::Warning)
                warnings += m.text;
        std::string warning = c.warning;
        if (const size_t at = warning.find("<file>"); at != std::string::npos)
            warning.replace(at, 6, file("in.json"));
        EXPECT_EQ(warnings, warning) << c.what;
        const SkinLayerManager& manager = *referenceMesh().manager;
        // The vertex count always comes from the strip mesh, whatever the layers hold.
        EXPECT_EQ(manager.vertexCount, 8u) << c.what;
        EXPECT_EQ(describe(manager), c.layersRead) << c.what;
        EXPECT_EQ(treeOf(*manager.root), c.tree) << c.what;
        // The file's influences come back in compact form, with no labelText or labelSide fields
        // added.
        EXPECT_EQ(result, R"({"influences":[{"pivot":[0.0,0.0,0.0],"path":"|j0","index":0}]})") << c.what;
    }

    // Without "influences" and "layers": the mesh alone, influences null.
    std::string result;
    // With no layers the manager holds only its root, and the result's influences are null.
    ASSERT_EQ(importText(std::string("{") + kStripMesh + "}", &result), "");
    EXPECT_EQ(result, R"({"influences":null})");
    EXPECT_EQ(referenceMesh().manager->vertexCount, 8u);
    EXPECT_EQ(referenceMesh().manager->layers.size(), 1u);

    // Keys naming one influence share its column: a layer's matrix is as wide as its
    // distinct influences, however many keys repeat them.
    std::string repeated = R"([{"id": 1, "influences": {)";
    // Keys alternate "4" and "4x", both naming influence 4. The last key (i = 999, odd) is "4x":
    // [0.5], so vertex 0 ends at 0.5.
    for (int i = 0; i < 1000; ++i)
        repeated += (i ? ", " : "") + std::string(i % 2 ? R"("4x": [0.5])" : R"("4": [0.25])");
    ASSERT_EQ(importText(stripDocument(repeated + "}}]")), "");
    const LayerWeights& weights = referenceMesh().manager->findLayer(1)->weights;
    EXPECT_EQ(weights.columns, 1u);
    EXPECT_EQ(weights.columnInfluences, (std::vector<int32_t>{4}));
    EXPECT_EQ(weights.value(0, 4), 0.5f);
}

TEST_F(JsonWeightsFile, DeepNestingImportsInFileOrder) {
    // A chain of 20000 layers, each holding a leaf and then the next link. Reading
    // must not walk the whole chain for every layer it puts in place.
    const int depth = 20000;
    // Link i has id 2i and parent 2i - 2; the first link names parent 0 and so sits under the
    // root. Leaf 2i + 1 follows its link, so each link's children are its leaf first and then the
    // next link.
    std::string layers = "[";
    for (int i = 1; i <= depth; ++i) {
        const std::string link = std::to_string(2 * i), leaf = std::to_string(2 * i + 1);
        layers += (i > 1 ? ", " : "") + std::string(R"({"id": )") + link + R"(, "parentId": )" +
                  std::to_string(2 * i - 2) + R"(}, {"id": )" + leaf + R"(, "parentId": )" + link + "}";
    }
    ASSERT_EQ(importText(stripDocument(layers + "]")), "");
    const SkinLayerManager& manager = *referenceMesh().manager;
    // The whole chain hangs from a single root child, id 2.
    ASSERT_EQ(manager.root->children.size(), 1u);
    const Layer* link = manager.root->children[0];
    // ASSERTs stop the walk at the first break in the chain instead of reporting thousands of
    // failures.
    for (int i = 1; i <= depth; ++i) {
        ASSERT_EQ(link->id, static_cast<uint32_t>(2 * i));
        ASSERT_EQ(link->children.size(), i < depth ? 2u : 1u);
        EXPECT_EQ(link->children[0]->id, static_cast<uint32_t>(2 * i + 1));
        if (i < depth)
            link = link->children[1];
    }
}

TEST_F(JsonWeightsFile, RefusedDocumentsLeaveTheReferenceMeshAsItWas) {
    // A first successful import sets a reference mesh that every refused document below must leave
    // as it is, with the same manager and the same layers.
    ASSERT_EQ(importText(stripDocument(R"([{"id": 1, "name": "kept"}])")), "");
    const SkinLayerManager* kept = referenceMesh().manager.get();
    const std::string keptLayers = describe(*kept);

    const std::string mesh = kStripMesh;
    auto withMesh = [](const std::string& triangles, const std::string& positions) {
        return R"({"mesh": {"triangles": )" + triangles + R"(, "vertPositions": )" + positions + "}}";
    };
    // Three vertices, so triangle indices must lie in 0..2.
    const std::string positions = "[0, 0, 0, 1, 0, 0, 0, 1, 0]";
    // A mesh of 20000 vertices whose one layer names 1000 influences with no numbers: about 130 kB
    // of text asking for 20 million weights.
    std::string widePositions = "[0,0,0";
    for (int v = 1; v < 20000; ++v)
        widePositions += ",0,0,0";
    std::string wideKeys;
    for (int i = 0; i < 1000; ++i)
        wideKeys += (i ? ", \"" : "\"") + std::to_string(i) + "\": []";
    const std::string wide = R"({"mesh": {"triangles": [0, 1, 2], "vertPositions": )" + widePositions +
                             R"(]}, "layers": [{"influences": {)" + wideKeys + "}}]}";
    // Each refused text with the reason that follows the common message prefix and the status code
    // it must carry.
    struct Case {
        std::string text;
        std::string why; // after "Velane: cannot import the weights file "<path>": "
        StatusCode code;
    };
    const StatusCode invalid = StatusCode::kInvalidParameter;
    // Parser errors give byte offsets: `{"mesh": ` is 9 bytes, and in the NaN and Infinity cases
    // the bad value starts at byte 28, just after the opening bracket of "vertPositions".
    const Case cases[] = {
        {"", "not valid JSON: The document is empty. (at byte 0)", invalid},
        {R"({"mesh": )", "not valid JSON: Invalid value. (at byte 9)", invalid},
        {R"({"mesh": {"vertPositions": [NaN]}})", "not valid JSON: Invalid value. (at byte 28)", invalid},
        {R"({"mesh": {"vertPositions": [Infinity]}})", "not valid JSON: Invalid value. (at byte 28)", invalid},
        {R"({"mesh": {"vertPositions": [1e400]}})",
         "not valid JSON: Number too big to be stored in double. (at byte 28)", invalid},
        {"[]", "the document is not a JSON object", invalid},
        // A million levels would run the parser out of stack.
        {"{" + mesh + R"(, "influences": [)" + std::string(1 << 20, '[') + "]}",
         "arrays and objects are nested deeper than 64 levels", invalid},
        {"{}", R"("mesh" is missing)", invalid},
        {R"({"mesh": []})", R"("mesh" is not an object)", invalid},
        {R"({"mesh": {"triangles": []}})", R"("mesh"."vertPositions" is missing)", invalid},
        {R"({"mesh": {"vertPositions": []}})", R"("mesh"."triangles" is missing)", invalid},
        {withMesh("{}", positions), R"("mesh"."triangles" is not an array)", invalid},
        {withMesh("[0, 1, 2]", "[0, 0, 0, 1, 0, 0, 0]"),
         R"("mesh"."vertPositions" holds 7 numbers, not a multiple of 3)", invalid},
        {withMesh("[0, 1, 2, 0]", positions), R"("mesh"."triangles" holds 4 indices, not a multiple of 3)", invalid},
        {withMesh("[0, 1, 3]", positions), R"("mesh"."triangles"[2] is vertex 3, outside the 3 vertices of the mesh)",
         invalid},
        {withMesh("[0, -1, 2]", positions), R"("mesh"."triangles"[1] is vertex -1, outside the 3 vertices of the mesh)",
         invalid},
        {withMesh("[0, 1.0, 2]", positions), R"("mesh"."triangles"[1] is not an integer)", invalid},
        {withMesh("[0, 1, 2]", R"([0, 0, 0, 1, "0", 0, 0, 1, 0])"), R"("mesh"."vertPositions"[4] is not a number)",
         invalid},
        {withMesh("[0, 1, 2]", "[0, 0, 0, 1, 0, 0, 0, 1e39, 0]"),
         R"("mesh"."vertPositions"[7] is outside the range of a float)", invalid},
        {"{" + mesh + R"(, "influences": {}})", R"("influences" is not an array)", invalid},
        {"{" + mesh + R"(, "influences": [{}, 3]})", R"("influences"[1] is not an object)", invalid},
        // Read as infinity (not refused by the parser), which cannot be written back.
        {"{" + mesh + R"(, "influences": [{"a": [0.5, 2.01e308]}]})",
         R"("influences" holds a number outside the range of a double)", invalid},
        {"{" + mesh + R"(, "layers": {}})", R"("layers" is not an array)", invalid},
        {stripDocument(R"([{}, []])"), R"("layers"[1] is not an object)", invalid},
        {stripDocument(R"([{"id": "1"}])"), R"("layers"[0]."id" is not a layer id below 1073741824)", invalid},
        {stripDocument(R"([{}, {"id": 1073741824}])"), R"("layers"[1]."id" is not a layer id below 1073741824)",
         invalid},
        {stripDocument(R"([{"parentId": "1"}])"), R"("layers"[0]."parentId" is neither a layer id nor null)", invalid},
        {stripDocument(R"([{"parentId": 1.5}])"), R"("layers"[0]."parentId" is neither a layer id nor null)", invalid},
        {stripDocument(R"([{"name": 3}])"), R"("layers"[0]."name" is not a string)", invalid},
        {stripDocument(R"([{"effects": true}])"), R"("layers"[0]."effects" is not an object)", invalid},
        {stripDocument(R"([{}, {"influences": []}])"), R"("layers"[1]."influences" is not an object)", invalid},
        {stripDocument(R"([{"influences": {"0": 1}}])"), R"("layers"[0]."influences"."0" is not an array)", invalid},
        {stripDocument(R"([{"influences": {"0": [0.5, null]}}])"), R"("layers"[0]."influences"."0"[1] is not a number)",
         invalid},
        {stripDocument(R"([{"influences": {"2": [0.5, 0, 0, 0, 0, 0, 0, 0, 0, -4e38]}}])"),
         R"("layers"[0]."influences"."2"[9] is outside the range of a float)", invalid},
        {stripDocument(R"([{"influences": {"16777216": []}}])"),
         R"("layers"[0]."influences"."16777216" is an influence index above 16777215)", invalid},
        {wide,
         R"("layers"[0]."influences": the layers' weights would take 20000000 values, far more than the file )"
         R"(holds)",
         invalid},
        // Each layer alone may use the largest index, but not every layer of a short file.
        {stripDocument(R"([{"influences": {"16777215": []}}, {"influences": {"16777215": []}}])"),
         R"("layers"[1]."influences"."16777215": the influence indices of the layers together are too large)", invalid},
    };
    // The echoed text is cut to 300 characters because some documents are very large, such as the
    // 2^20 brackets and the wide mesh.
    for (const Case& c : cases) {
        const std::string prefix = "Velane: cannot import the weights file \"" + file("in.json") + "\": ";
        const std::string text = c.text.substr(0, 300);
        try {
            writeFile(file("in.json"), c.text);
            importJsonWeightsFile(file("in.json"));
            ADD_FAILURE() << "accepted: " << text;
        } catch (const StatusException& e) {
            EXPECT_EQ(e.what(), prefix + c.why) << text;
            EXPECT_EQ(e.code(), c.code) << text;
        }
        // The same manager pointer shows the refused import did not replace the reference mesh,
        // and describe() shows its layers are unchanged.
        EXPECT_EQ(referenceMesh().manager.get(), kept) << text;
        EXPECT_EQ(describe(*kept), keptLayers) << text;
    }

    // Files that cannot be read.
    EXPECT_EQ(importMessage(file("missing.json")),
              "Velane: cannot import the weights file \"" + file("missing.json") + "\": No such file or directory");
    EXPECT_EQ(importMessage(dir.string()),
              "Velane: cannot import the weights file \"" + dir.string() + "\": Is a directory");
    EXPECT_EQ(referenceMesh().manager.get(), kept);
}

TEST_F(JsonWeightsFile, RefusedDestinationsLeaveNoFileBehind) {
    SkinLayerManager& manager = skinnedPlane(1, 1);
    ok("vln2Layers -add -n base pl");
    // A plain file that a path then uses as if it were a folder.
    writeFile(file("plain.txt"), "not a folder");
    writeFile(file("readonly.json"), "kept");
    // Read-only for everyone, so writing over it is refused unless running as the superuser.
    fs::permissions(file("readonly.json"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::create_directory(file("folder.json"));
    // Every refused export must leave exactly this listing behind.
    const std::set<std::string> before = listing(dir);

    struct Case {
        std::string path;
        std::string why;
    };
    std::vector<Case> cases = {
        {"", "no file name given"},
        {file("nowhere/out.json"), "the folder \"" + file("nowhere") + "\" does not exist"},
        {file("plain.txt/out.json"), "\"" + file("plain.txt") + "\" is not a folder"},
        {file("folder.json"), "it is a folder"},
    };
    if (::geteuid() != 0) // permissions do not stop the superuser
        cases.push_back({file("readonly.json"), "Permission denied"});
    // Each refusal must carry kFailure and leave the folder exactly as it was.
    for (const Case& c : cases) {
        try {
            exportJsonWeightsFile(manager, c.path);
            ADD_FAILURE() << "written: " << c.path;
        } catch (const StatusException& e) {
            EXPECT_EQ(e.what(), "Velane: cannot write the weights file \"" + c.path + "\": " + c.why);
            EXPECT_EQ(e.code(), StatusCode::kFailure);
        }
        EXPECT_EQ(listing(dir), before) << c.path;
    }

    // A manager whose mesh cannot be read: the file already there is kept as it was.
    writeFile(file("old.json"), "old text");
    // A default-constructed manager has no mesh to read, so the export fails while old.json must
    // keep its text.
    SkinLayerManager unbound;
    EXPECT_THROW(exportJsonWeightsFile(unbound, file("old.json")), StatusException);
    EXPECT_EQ(readFile(file("old.json")), "old text");
    std::set<std::string> after = before;
    after.insert("old.json");
    EXPECT_EQ(listing(dir), after);
    // The read-only file also kept its content through the refused write attempt.
    EXPECT_EQ(readFile(file("readonly.json")), "kept");
}

TEST_F(JsonWeightsFile, UnloadingThePlugInEmptiesTheReferenceMesh) {
    ASSERT_EQ(importText(stripDocument("[]")), "");
    ASSERT_FALSE(referenceMesh().empty());
    std::string error;
    // Unloading the plug-in must empty the reference mesh.
    ASSERT_TRUE(mh::PluginManager::get().unload("VelaneLinked", error)) << error;
    EXPECT_TRUE(referenceMesh().empty());
    // Reloads the plug-in so tests that run after this one still find it loaded.
    ASSERT_TRUE(mh::PluginManager::get().loadLinked("VelaneLinked", initializePlugin, uninitializePlugin, error))
        << error;
}

} // namespace
