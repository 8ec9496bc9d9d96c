// Writing and reading the JSON weights file, each next to RapidJSON alone doing the same in the
// same run.
//
// Mesh: a 399 x 499 plane (200,000 vertices) skinned to 32 joints; 8 layers at the root, each
// with 32 influence columns and 4 weights above zero per vertex (the rest 0.0), about 350 MB of
// text. Export is compared with writing the same document, already in memory, through a
// PrettyWriter with the same options into a file; import with reading the file and parsing it
// into a document. Counters: the best times in milliseconds and the ratios (goal: at most 1.5).
#include "engine/layer.h"
#include "engine/skin_layer_manager.h"
#include "host/json_weights_file.h"
#include "host/maya_host_binding.h"
#include "host/reference_mesh.h"
#include "host/skin_cluster_access.h"

#include "bench_mel.h"
#include "cmd/runtime.h"

#include <maya/MSelectionList.h>

#include <rapidjson/document.h>
#include <rapidjson/filewritestream.h>
#include <rapidjson/prettywriter.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kSideX = 399, kSideY = 499; // (399 + 1) x (499 + 1) = 200,000 vertices
constexpr int kJoints = 32;
constexpr int kLayers = 8;

using bench::mel;
using bench::seconds;

template <class F>
double timed(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return seconds(std::chrono::steady_clock::now() - start);
}

struct Scene {
    bool ok = false;
    velane::SkinLayerManager manager;
    std::filesystem::path dir;

    Scene() {
        velane::installMayaHost();
        char name[] = "/tmp/velane-bench-json-XXXXXX";
        if (!::mkdtemp(name))
            return;
        dir = name;
        std::ostringstream s;
        s << "file -new -f; polyPlane -w 100 -h 100 -sx " << kSideX << " -sy " << kSideY << " -n benchPlane;";
        for (int j = 0; j < kJoints; ++j)
            s << "select -cl; joint -p " << (-48 + 3 * j) << " 0 " << ((j % 2) ? 10 : -10) << " -n bj" << j << ";";
        s << "skinCluster -mi 4 -n benchSkin";
        for (int j = 0; j < kJoints; ++j)
            s << " bj" << j;
        s << " benchPlane;";
        if (!mel(s.str()))
            return;
        MSelectionList list;
        list.add("benchSkin");
        MObject skin;
        list.getDependNode(0, skin);
        manager.setSkinCluster(velane::mayaHandle(skin));

        const uint32_t n = manager.vertexCount;
        const float values[4] = {0.4f, 0.3f, 0.2f, 0.1f};
        for (int l = 0; l < kLayers; ++l) {
            velane::Layer* layer = manager.createLayer(-1);
            layer->setParent(manager.root, -1);
            layer->name = "layer " + std::to_string(l);
            velane::LayerWeights& w = layer->weights;
            w.resize(n, kJoints, false);
            for (int j = 0; j < kJoints; ++j)
                w.ensureColumn(j);
            for (uint32_t v = 0; v < n; ++v)
                for (int k = 0; k < 4; ++k)
                    w.row(v)[(v / 97 + l + 7 * k) % kJoints] = values[k];
        }
        ok = n == (kSideX + 1) * (kSideY + 1);
    }

    ~Scene() {
        velane::clearReferenceMesh();
        std::error_code ec;
        if (!dir.empty())
            std::filesystem::remove_all(dir, ec);
    }

    std::string path(const char* name) const { return (dir / name).string(); }
};

// The best times of one benchmark: RapidJSON alone and ours, reported with their ratio.
struct Best {
    double plain = 1e30, ours = 1e30;
    void add(double plainTime, double oursTime) {
        plain = std::min(plain, plainTime);
        ours = std::min(ours, oursTime);
    }
    void report(benchmark::State& state, const char* plainName, const char* oursName) const {
        state.counters[plainName] = plain * 1e3;
        state.counters[oursName] = ours * 1e3;
        state.counters["ratio_to_rapidjson"] = ours / plain;
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

// The whole file in one buffer, left uninitialised before reading (as the import reads it).
struct Text {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
};

Text readAll(const std::string& path) {
    Text text;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return text;
    const std::size_t size = std::filesystem::file_size(path);
    text.data.reset(new char[size]);
    text.size = std::fread(text.data.get(), 1, size, f);
    std::fclose(f);
    return text;
}

// RapidJSON alone: the document written through a PrettyWriter with the file's options.
void writeDocument(const rapidjson::Document& document, const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::vector<char> buffer(1 << 16);
    rapidjson::FileWriteStream stream(f, buffer.data(), buffer.size());
    rapidjson::PrettyWriter<rapidjson::FileWriteStream> writer(stream);
    writer.SetIndent(' ', 4);
    writer.SetFormatOptions(rapidjson::kFormatSingleLineArray);
    document.Accept(writer);
    stream.Flush();
    std::fclose(f);
}

void BM_ExportJsonFile(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ok) {
        state.SkipWithError("scene set-up failed");
        return;
    }
    const std::string file = s.path("export.json"), plain = s.path("plain.json");
    velane::exportJsonWeightsFile(s.manager, file);
    rapidjson::Document document;
    {
        const Text text = readAll(file);
        document.Parse(text.data.get(), text.size);
        state.counters["file_MB"] = static_cast<double>(text.size) / 1e6;
    }
    Best best;
    for (auto _ : state) {
        const double plainTime = timed([&] { writeDocument(document, plain); });
        const double exportTime = timed([&] { velane::exportJsonWeightsFile(s.manager, file); });
        state.SetIterationTime(exportTime);
        best.add(plainTime, exportTime);
    }
    best.report(state, "rapidjson_write_ms", "export_ms");
    std::filesystem::remove(plain);
}
BENCHMARK(BM_ExportJsonFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ImportJsonFile(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ok) {
        state.SkipWithError("scene set-up failed");
        return;
    }
    const std::string file = s.path("export.json");
    if (!std::filesystem::exists(file))
        velane::exportJsonWeightsFile(s.manager, file);
    Best best;
    for (auto _ : state) {
        const double plainTime = timed([&] {
            const Text text = readAll(file);
            rapidjson::Document document;
            document.Parse<rapidjson::kParseDefaultFlags>(text.data.get(), text.size);
            benchmark::DoNotOptimize(document.HasParseError());
        });
        velane::clearReferenceMesh();
        const double importTime = timed([&] { benchmark::DoNotOptimize(velane::importJsonWeightsFile(file)); });
        if (velane::referenceMesh().empty() || velane::referenceMesh().manager->vertexCount != s.manager.vertexCount) {
            state.SkipWithError("import did not fill the reference mesh");
            return;
        }
        state.SetIterationTime(importTime);
        best.add(plainTime, importTime);
    }
    best.report(state, "rapidjson_parse_ms", "import_ms");
    velane::clearReferenceMesh();
}
BENCHMARK(BM_ImportJsonFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
