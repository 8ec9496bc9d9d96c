// Writes the seed corpora of the reader targets with the plug-in's own writers:
//   make_fuzz_corpus <tests/fuzz/corpus>
// Two small layer stacks (and an empty one) are loaded into managers bound to a
// mesh of their size, then saved as payloads of every readable version, as the
// binary and text containers of a saved value, and as JSON weights files.
// Versions 10 to 13 are never written by the plug-in: their raw streams come from
// the documented layout (the storage tests' stream builder).
#include "engine/skin_layer_manager.h"
#include "host/json_weights_file.h"
#include "host/layer_data_format.h"
#include "host/maya_host_binding.h"
#include "host/skin_cluster_access.h"
#include "host/skin_layer_data.h"

#include "../plugin/test_storage_builder.h"

#include <maya/MFnMesh.h>
#include <maya/MFnMeshData.h>
#include <maya/MIntArray.h>
#include <maya/MPointArray.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace velane;
using storagetest::LayerSpec;
using storagetest::StackSpec;
namespace fs = std::filesystem;

namespace {

// Four vertices, three levels deep, an unused influence index far from the others.
StackSpec nested() {
    StackSpec s;
    s.vertexCount = 4;
    LayerSpec leaf;
    leaf.name = "leaf";
    leaf.rows = 4;
    leaf.columns = {{0, {1, 0, 0.5, 0}}, {1, {0, 1, 0.5, 0}}, {300, {0, 0, 0, 1}}};
    leaf.mask = {0, 0.5, 1, 1};
    leaf.dq = {1, 1, 0, 0};
    LayerSpec inner;
    inner.name = "inner";
    inner.children = {leaf};
    LayerSpec outer;
    outer.name = "outer";
    outer.opacity = 0.5;
    outer.children = {inner};
    LayerSpec top;
    top.name = "top";
    top.rows = 4;
    top.columns = {{2, {0.25, 0.25, 0.25, 0.25}}};
    s.layers = {outer, top};
    s.axis = "x";
    s.transferMode = "closestPoint";
    return s;
}

// A mesh of `n` vertices in a fan of triangles.
MObject fanMesh(int n) {
    MPointArray points;
    for (int i = 0; i < n; ++i)
        points.append(MPoint(i, i % 2, 0.5 * i));
    MIntArray counts, connects;
    for (int i = 1; i + 1 < n; ++i) {
        counts.append(3);
        connects.append(0);
        connects.append(i);
        connects.append(i + 1);
    }
    MFnMeshData dataFn;
    MObject data = dataFn.create();
    MFnMesh meshFn;
    meshFn.create(n, static_cast<int>(counts.length()), points, counts, connects, data);
    return data;
}

void write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string text(const std::vector<char>& bytes) { return std::string(bytes.begin(), bytes.end()); }

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_corpus <corpus folder>\n");
        return 2;
    }
    const fs::path out = argv[1];
    installMayaHost();
    const std::pair<const char*, StackSpec> stacks[] = {
        {"empty", StackSpec()}, {"small", storagetest::sampleStack()}, {"nested", nested()}};
    for (const auto& [name, spec] : stacks) {
        const std::string stem = name;
        MObject mesh = fanMesh(spec.vertexCount);
        SkinLayerManager manager;
        if (spec.vertexCount > 0)
            manager.setInputMesh(mayaHandle(mesh));
        const std::vector<char> raw14 = storagetest::rawStream(14, spec);
        const std::vector<char> payload14 = layerdata::compress(raw14.data(), raw14.size());
        const std::string error = layerdata::decodePayload(14, payload14.data(), payload14.size(), manager);
        if (!error.empty()) {
            std::fprintf(stderr, "%s: %s\n", name, error.c_str());
            return 1;
        }

        // Payloads: one leading byte picks the version and form.
        for (int version = 10; version <= 13; ++version)
            write(out / "fuzz_layer_payload" / (stem + "_v" + std::to_string(version)),
                  char(version - 10) + text(storagetest::rawStream(version, spec)));
        write(out / "fuzz_layer_payload" / (stem + "_v14"), char(4) + text(layerdata::writePayload(manager)));
        write(out / "fuzz_layer_payload" / (stem + "_v14_raw"), char(5) + text(layerdata::writeRawStream(manager)));

        SkinLayerData value;
        value.attach(&manager);
        std::ostringstream binary, ascii;
        value.writeBinary(binary);
        value.writeASCII(ascii);
        write(out / "fuzz_layer_data_binary" / stem, binary.str());
        write(out / "fuzz_layer_data_ascii" / stem, ascii.str());

        if (spec.vertexCount > 0) {
            const fs::path json = out / "fuzz_json_weights" / (stem + ".json");
            fs::create_directories(json.parent_path());
            exportJsonWeightsFile(manager, json.string());
        }
    }
    return 0;
}
