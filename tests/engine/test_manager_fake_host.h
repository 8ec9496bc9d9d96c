/*
 * FakeMesh and FakeSkin hold plain data behind HostHandle pointers, and FakeHost casts each handle
 * back to the matching type to answer the manager's queries. Status-returning reads give 0 on
 * success or the data's status code. Other reads return the stored vectors, and readSkinWeights
 * writes the scripted entries into a layer. Each writeWeights or writeBlendWeights call from an
 * update cycle is appended as one record, so a test can inspect the last flush through
 * weightsWrites.back().
 */
#pragma once

// A scripted stand-in for the host side of a manager, for engine tests: it
// answers from plain data and records what the update cycle writes back.

#include "engine/layer.h"
#include "engine/layer_weights.h"
#include "engine/skin_layer_manager.h"

#include <array>
#include <cstdint>
#include <vector>

namespace velane_test {

struct FakeMesh {
    // A non-zero value is returned as the error code by meshVertexCount and meshTopology.
    int status = 0;
    std::vector<std::array<double, 3>> points;
    std::vector<std::vector<uint32_t>> connected;
};

struct FakeSkin {
    // A non-zero value is returned by skinClusterInputMesh instead of the mesh handle.
    int inputStatus = 0;
    // Handed back as-is by skinClusterInputMesh, so the manager's inputMesh compares equal to this
    // handle.
    velane::HostHandle mesh;
    std::vector<velane::InfluenceInfo> influences;
    // Returned unchanged by matrixLogicalIndices, which sets the order in which influences appear
    // in recorded weight writes.
    std::vector<uint32_t> matrixIndices;
    int skinningMethod = 0;
    // Weights the first layer is filled from: (vertex, influence, value).
    struct Entry {
        uint32_t vertex;
        int32_t influence;
        float value;
    };
    std::vector<Entry> weights;
};

class FakeHost : public velane::SkinHostBinding {
public:
    struct WeightsWrite {
        std::vector<uint32_t> vertices;
        std::vector<uint32_t> influences;
        std::vector<float> values; // vertex-major, influence order as given
    };
    struct DqWrite {
        std::vector<uint32_t> vertices;
        std::vector<float> values;
    };
    std::vector<WeightsWrite> weightsWrites;
    std::vector<DqWrite> dqWrites;

    int meshVertexCount(const velane::HostHandle& mesh, uint32_t& count) override {
        auto* m = static_cast<FakeMesh*>(mesh.get());
        // A null handle reports status 1 without touching count.
        if (!m)
            return 1;
        if (m->status != 0)
            return m->status;
        count = static_cast<uint32_t>(m->points.size());
        return 0;
    }
    int skinClusterInputMesh(const velane::HostHandle& cluster, velane::HostHandle& mesh) override {
        auto* s = static_cast<FakeSkin*>(cluster.get());
        if (s->inputStatus != 0)
            return s->inputStatus;
        mesh = s->mesh;
        return 0;
    }
    int meshTopology(const velane::HostHandle& mesh, std::vector<std::array<double, 3>>& points,
                     std::vector<std::vector<uint32_t>>& connected) override {
        auto* m = static_cast<FakeMesh*>(mesh.get());
        if (m->status != 0)
            return m->status;
        points = m->points;
        connected = m->connected;
        return 0;
    }
    std::vector<velane::InfluenceInfo> readInfluences(const velane::HostHandle& cluster) override {
        return static_cast<FakeSkin*>(cluster.get())->influences;
    }
    std::vector<uint32_t> matrixLogicalIndices(const velane::HostHandle& cluster) override {
        return static_cast<FakeSkin*>(cluster.get())->matrixIndices;
    }
    int skinningMethod(const velane::HostHandle& cluster) override {
        return static_cast<FakeSkin*>(cluster.get())->skinningMethod;
    }
    void readSkinWeights(const velane::HostHandle& cluster, velane::Layer& layer) override {
        auto* s = static_cast<FakeSkin*>(cluster.get());
        for (const auto& e : s->weights) {
            // The entry's influence may not have a column yet, so the column is created before its
            // row is looked up.
            int c = layer.weights.ensureColumn(e.influence);
            layer.weights.row(e.vertex)[c] = e.value;
        }
    }
    void writeWeights(velane::SkinLayerManager&, const velane::VertexSet& dirty,
                      const std::vector<uint32_t>& influences, const velane::LayerWeights& root) override {
        WeightsWrite w;
        w.influences = influences;
        // Values are vertex-major. For dirty vertices {1, 2} and influences {0, 4}, they come out
        // as root(1,0), root(1,4), root(2,0), root(2,4).
        for (uint32_t p = 0; p < dirty.count(); ++p) {
            uint32_t v = dirty.at(p);
            w.vertices.push_back(v);
            for (uint32_t i : influences)
                w.values.push_back(root.value(v, static_cast<int32_t>(i)));
        }
        weightsWrites.push_back(w);
    }
    void writeBlendWeights(velane::SkinLayerManager&, const velane::VertexSet& dirty,
                           const velane::FloatArray& dq) override {
        DqWrite w;
        for (uint32_t p = 0; p < dirty.count(); ++p) {
            w.vertices.push_back(dirty.at(p));
            // The dq array is indexed by vertex number, and only the dirty vertices are recorded.
            w.values.push_back(dq[dirty.at(p)]);
        }
        dqWrites.push_back(w);
    }
};

} // namespace velane_test
