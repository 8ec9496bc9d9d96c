#pragma once

// Shared set-up for the change record tests: a small manager with layers
// filled directly, a command object for results, and a full picture of the
// manager's state that a do/undo/redo cycle must restore exactly.

#include "commands/layer_changes.h"
#include "engine/layer_json.h"
#include "engine/skin_layer_manager.h"

#include <maya/MArgList.h>
#include <maya/MPxCommand.h>

#include "cmd/runtime.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace velane_test {

using velane::Layer;
using velane::SkinLayerManager;

// The host side of a manager, answered from plain data: a chain of vertices
// 0-1-2-... along x; a skinCluster whose weights fill a first layer; write-backs
// are ignored.
class FakeBinding : public velane::SkinHostBinding {
public:
    uint32_t vertices = 4;
    // Skin weights a first layer is filled from: (vertex, influence, value).
    struct Entry {
        uint32_t vertex;
        int32_t influence;
        float value;
    };
    std::vector<Entry> skinWeights;
    std::vector<float> blendWeights;

    int meshVertexCount(const velane::HostHandle&, uint32_t& count) override {
        count = vertices;
        return 0;
    }
    int skinClusterInputMesh(const velane::HostHandle&, velane::HostHandle& mesh) override {
        mesh = std::make_shared<int>(0);
        return 0;
    }
    int meshTopology(const velane::HostHandle&, std::vector<std::array<double, 3>>& points,
                     std::vector<std::vector<uint32_t>>& connected) override {
        points.clear();
        connected.assign(vertices, {});
        for (uint32_t v = 0; v < vertices; ++v) {
            points.push_back({static_cast<double>(v), 0.0, 0.0});
            if (v > 0)
                connected[v].push_back(v - 1);
            if (v + 1 < vertices)
                connected[v].push_back(v + 1);
        }
        return 0;
    }
    std::vector<velane::InfluenceInfo> readInfluences(const velane::HostHandle&) override { return {}; }
    std::vector<uint32_t> matrixLogicalIndices(const velane::HostHandle&) override { return {0, 1, 2, 3}; }
    int skinningMethod(const velane::HostHandle&) override { return 0; }
    void readSkinWeights(const velane::HostHandle&, Layer& layer) override {
        for (const Entry& e : skinWeights) {
            int32_t c = layer.weights.ensureColumn(e.influence);
            layer.weights.row(e.vertex)[c] = e.value;
        }
        if (!blendWeights.empty()) {
            layer.dq.resize(static_cast<uint32_t>(blendWeights.size()));
            for (uint32_t v = 0; v < blendWeights.size(); ++v)
                layer.dq[v] = blendWeights[v];
        }
        // A scratch layer outside any manager is only read into, as by the real host.
        if (layer.manager)
            layer.manager->markDirty(&layer, velane::kChangeAll);
    }
    void writeWeights(SkinLayerManager&, const velane::VertexSet&, const std::vector<uint32_t>&,
                      const velane::LayerWeights&) override {}
    void writeBlendWeights(SkinLayerManager&, const velane::VertexSet&, const velane::FloatArray&) override {}
};

// Runs a piece of code as the doIt of a registered command, so that the
// results it sets through the command object come back as the host hands
// them out.
inline std::function<void(MPxCommand*)>& pendingCommandBody() {
    static std::function<void(MPxCommand*)> body;
    return body;
}

class RecordTestCommand : public MPxCommand {
public:
    MStatus doIt(const MArgList&) override {
        pendingCommandBody()(this);
        return MStatus::kSuccess;
    }
};

inline mh::CommandResult runAsCommand(const std::function<void(MPxCommand*)>& body) {
    static const bool registered = [] {
        mh::CommandEntry entry;
        entry.name = "velaneRecordTestCmd";
        entry.create = [] { return static_cast<MPxCommand*>(new RecordTestCommand); };
        return static_cast<bool>(mh::CommandRegistry::get().add(entry));
    }();
    EXPECT_TRUE(registered);
    pendingCommandBody() = body;
    mh::CommandResult result;
    std::string error;
    mh::runCommand("velaneRecordTestCmd", MArgList(), mh::RunOptions(), &result, &error);
    pendingCommandBody() = nullptr;
    return result;
}

// The first run of a record inside a command; its result.
template <typename Record>
mh::CommandResult runRecord(Record& record) {
    return runAsCommand([&record](MPxCommand* command) {
        record.command = command;
        record.doIt();
        record.command = nullptr;
    });
}

inline std::string stringResult(const mh::CommandResult& r) {
    return r.type == mh::CommandResult::String && !r.strings.empty() ? r.strings[0] : std::string("<no string>");
}

// Everything a record may touch, compared as one value.
struct LayerState {
    std::string json;
    // Influence -> per-vertex values; columns holding only zeros are left out
    // (columns are never removed, so an emptied column equals a missing one).
    std::map<int32_t, std::vector<float>> weights;
    bool hasMask = false;
    std::vector<float> mask;
    bool hasDq = false;
    std::vector<float> dq;

    bool operator==(const LayerState& o) const {
        return json == o.json && weights == o.weights && hasMask == o.hasMask && mask == o.mask && hasDq == o.hasDq &&
               dq == o.dq;
    }
};

struct ManagerState {
    std::string list;
    // Every registered layer (detached ones included), by id; the root too.
    std::map<uint32_t, LayerState> layers;
    int32_t currentLayer = -1;
    uint32_t influenceLimit = 0;
    float pruneFilter = 0.0f;

    bool operator==(const ManagerState& o) const {
        return list == o.list && layers == o.layers && currentLayer == o.currentLayer &&
               influenceLimit == o.influenceLimit && pruneFilter == o.pruneFilter;
    }
    bool operator!=(const ManagerState& o) const { return !(*this == o); }
};

inline std::vector<float> floatVector(const velane::FloatArray& a) {
    return a.exists() ? std::vector<float>(a.data, a.data + a.count) : std::vector<float>();
}

inline LayerState captureLayer(const Layer& layer) {
    LayerState s;
    s.json = velane::writeLayerJson(layer);
    const velane::LayerWeights& w = layer.weights;
    if (w.hasData()) {
        for (uint32_t c = 0; c < w.usedColumns(); ++c) {
            std::vector<float> column(w.rows);
            bool any = false;
            for (uint32_t v = 0; v < w.rows; ++v) {
                column[v] = w.row(v)[c];
                any = any || column[v] != 0.0f;
            }
            if (any)
                s.weights[w.columnInfluences[c]] = column;
        }
    }
    s.hasMask = layer.mask.exists();
    s.mask = floatVector(layer.mask);
    s.hasDq = layer.dq.exists();
    s.dq = floatVector(layer.dq);
    return s;
}

// Flushes pending changes first, so the root holds the composed result.
inline ManagerState capture(SkinLayerManager& m) {
    m.flush();
    ManagerState s;
    s.list = m.writeLayerListJson();
    for (const auto& entry : m.layers)
        s.layers[entry.first] = captureLayer(*entry.second);
    s.currentLayer = m.currentLayer ? static_cast<int32_t>(m.currentLayer->id) : -1;
    s.influenceLimit = m.influenceLimitPerVertex;
    s.pruneFilter = m.pruneFilterThreshold;
    return s;
}

inline std::ostream& operator<<(std::ostream& os, const ManagerState& s) {
    os << "list " << s.list << " current " << s.currentLayer << "\n";
    for (const auto& e : s.layers) {
        os << "  " << e.first << " " << e.second.json << " mask " << e.second.hasMask << " dq " << e.second.hasDq
           << "\n";
        for (const auto& col : e.second.weights) {
            os << "    inf " << col.first << ":";
            for (float v : col.second)
                os << " " << v;
            os << "\n";
        }
    }
    return os;
}

// Sets a layer's weights from rows of (influence, value) pairs, one row per vertex.
inline void fillWeights(Layer& layer, const std::vector<std::vector<std::pair<int32_t, float>>>& rows) {
    for (uint32_t v = 0; v < rows.size(); ++v)
        for (const auto& iv : rows[v]) {
            int32_t c = layer.weights.ensureColumn(iv.first);
            layer.weights.row(v)[c] = iv.second;
        }
}

inline void fillArray(velane::FloatArray& array, const std::vector<float>& values) {
    array.resize(static_cast<uint32_t>(values.size()));
    for (uint32_t i = 0; i < values.size(); ++i)
        array[i] = values[i];
}

// A manager of four vertices with two top-level layers and a group:
//   root: [bottom(1), group(2): [inner(3)], top(4)]
struct TreeFixture {
    FakeBinding host;
    std::unique_ptr<SkinLayerManager> manager = std::make_unique<SkinLayerManager>(&host);
    Layer* bottom = nullptr;
    Layer* group = nullptr;
    Layer* inner = nullptr;
    Layer* top = nullptr;

    TreeFixture() {
        SkinLayerManager& m = *manager;
        m.setInputMesh(std::make_shared<int>(0));
        bottom = m.createLayer();
        group = m.createLayer();
        inner = m.createLayer();
        top = m.createLayer();
        bottom->name = "bottom";
        group->name = "group";
        inner->name = "inner";
        top->name = "top";
        bottom->setParent(m.root, -1);
        group->setParent(m.root, -1);
        inner->setParent(group, -1);
        top->setParent(m.root, -1);
        fillWeights(*bottom, {{{0, 1.0f}}, {{0, 0.5f}, {1, 0.5f}}, {{1, 1.0f}}, {{2, 1.0f}}});
        fillWeights(*inner, {{{1, 0.25f}, {2, 0.25f}}, {}, {{2, 1.0f}}, {{0, 0.3f}}});
        fillWeights(*top, {{}, {{3, 0.6f}}, {}, {{3, 1.0f}}});
        fillArray(inner->mask, {1.0f, 0.5f, 0.0f, 1.0f});
        fillArray(top->dq, {0.0f, 0.25f, 0.5f, 1.0f});
        top->opacity = 0.5f;
        m.markDirty(m.root, velane::kChangeAll);
        m.currentLayer = bottom;
    }

    // Gives a record the manager and the undo flag, as the layers command does
    // (the command object is given where the record runs, see runRecord).
    template <typename Record>
    Record& prepare(Record& record, bool undoable = true) {
        record.manager = manager.get();
        record.undoable = undoable;
        return record;
    }
};

struct DoneState {
    ManagerState state; // after the first run
    mh::CommandResult result;
};

// Runs doIt inside a command, then undo, redo, undo and redo, checking the
// state before and after the change each time.
template <typename Record>
DoneState expectDoUndoRedo(SkinLayerManager& m, Record& record) {
    const ManagerState before = capture(m);
    mh::CommandResult result = runRecord(record);
    const ManagerState after = capture(m);
    EXPECT_NE(after, before) << "the change changed nothing";
    for (int round = 0; round < 2; ++round) {
        record.undoIt();
        EXPECT_EQ(capture(m), before) << "undo, round " << round;
        record.redoIt();
        EXPECT_EQ(capture(m), after) << "redo, round " << round;
    }
    return {after, result};
}

} // namespace velane_test
