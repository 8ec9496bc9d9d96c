// Saving a manager's layer stack into the raw stream and loading every readable
// version back, including damaged payloads.
#include "host/layer_data_format.h"

#include "engine/skin_layer_manager.h"
#include "test_storage_builder.h"

#include <gtest/gtest.h>

#include <snappy.h>

#include <limits>
#include <string>
#include <vector>

using namespace velane;
using namespace velane::layerdata;
using storagetest::LayerSpec;
using storagetest::sampleStack;
using storagetest::StackSpec;

namespace {

std::vector<const Layer*> depthFirst(const Layer& parent) {
    std::vector<const Layer*> out;
    for (const Layer* child : parent.children) {
        out.push_back(child);
        for (const Layer* below : depthFirst(*child))
            out.push_back(below);
    }
    return out;
}

std::string load(int32_t version, const std::vector<char>& bytes, SkinLayerManager& manager) {
    return decodePayload(version, bytes.data(), bytes.size(), manager);
}

std::vector<float> column(const Layer& layer, int32_t influence) {
    std::vector<float> out;
    for (uint32_t v = 0; v < layer.weights.rows; ++v)
        out.push_back(layer.weights.value(v, influence));
    return out;
}

std::vector<float> values(const FloatArray& a) { return std::vector<float>(a.data, a.data + a.count); }

} // namespace

TEST(StoragePayload, EveryReadableVersionLoadsItsFields) {
    for (int version : {10, 11, 12, 13, 14}) {
        SCOPED_TRACE(version);
        SkinLayerManager manager;
        ASSERT_EQ(load(version, storagetest::payload(version, sampleStack()), manager), "");

        EXPECT_EQ(manager.vertexCount, 3u);
        const std::vector<const Layer*> layers = depthFirst(*manager.root);
        ASSERT_EQ(layers.size(), 4u);
        const Layer& base = *layers[0];
        const Layer& group = *layers[1];
        const Layer& childA = *layers[2];
        const Layer& childB = *layers[3];
        EXPECT_EQ(base.name, "Base");
        EXPECT_EQ(group.name, "Group");
        ASSERT_EQ(group.children.size(), 2u);
        EXPECT_EQ(group.children[0], &childA);
        EXPECT_EQ(group.children[1], &childB);
        EXPECT_EQ(childA.parent, &group);

        EXPECT_TRUE(base.enabled);
        EXPECT_FALSE(group.enabled); // stored 2: only 1 means enabled
        EXPECT_FALSE(childB.enabled);
        EXPECT_EQ(base.opacity, 0.75f);
        EXPECT_EQ(childB.opacity, 0.5f);

        EXPECT_EQ(base.weights.columnInfluences, (std::vector<int32_t>{4, 0}));
        EXPECT_EQ(column(base, 4), (std::vector<float>{1.0f, 0.5f, 0.0f}));
        EXPECT_EQ(column(base, 0), (std::vector<float>{0.0f, 0.5f, 1.0f}));
        EXPECT_EQ(column(childA, 7), (std::vector<float>{0.25f, 0.375f, 0.5f}));
        EXPECT_EQ(group.weights.usedColumns(), 0u);
        EXPECT_EQ(childB.weights.usedColumns(), 0u);

        ASSERT_TRUE(base.mask.exists());
        EXPECT_EQ(values(base.mask), (std::vector<float>{1.0f, 0.25f, 0.0f}));
        EXPECT_FALSE(base.dq.exists());
        ASSERT_TRUE(childA.dq.exists());
        EXPECT_EQ(values(childA.dq), (std::vector<float>{0.5f, 0.125f, 1.0f}));
        EXPECT_FALSE(childA.mask.exists());

        const bool effects = version >= 11;
        EXPECT_EQ(base.effects.config.mirrorWeights, effects);
        EXPECT_FALSE(base.effects.config.mirrorMask);
        EXPECT_EQ(base.effects.config.mirrorDq, effects);
        EXPECT_EQ(childA.effects.config.mirrorMask, effects);

        EXPECT_EQ(manager.mirrorSettings.mirrorInfluenceMap, (std::map<int32_t, int32_t>{{1, 2}, {3, 4}}));
        EXPECT_EQ(manager.influenceLimitPerVertex, 4u);
        EXPECT_EQ(manager.pruneFilterThreshold, 0.125f);

        const MirrorSettings& mirror = manager.mirrorSettings;
        if (version >= 12) {
            EXPECT_EQ(mirror.mirrorWidth, 0.25);
            EXPECT_EQ(mirror.axis, 2);
            EXPECT_EQ(mirror.vertexTransferMode, 2);
            ASSERT_EQ(mirror.influencesMapping.size(), 2u);
            EXPECT_EQ(mirror.influencesMapping[1].source, 2);
            EXPECT_EQ(mirror.influencesMapping[1].destination, 3);
        } else {
            EXPECT_EQ(mirror.mirrorWidth, 0.1);
            EXPECT_EQ(mirror.axis, 0);
            EXPECT_EQ(mirror.vertexTransferMode, 0);
            EXPECT_TRUE(mirror.influencesMapping.empty());
        }
    }
}

TEST(StoragePayload, WriterProducesTheDocumentedLayout) {
    // Load a stack, save it again: the raw stream is byte for byte the one built
    // from the layout (the sample stores only canonical values, except enabled = 2,
    // which is saved back as 0).
    StackSpec spec = sampleStack();
    SkinLayerManager manager;
    ASSERT_EQ(load(14, storagetest::payload(14, spec), manager), "");
    spec.layers[1].enabled = 0;
    EXPECT_EQ(writeRawStream(manager), storagetest::rawStream(14, spec));

    // The compressed payload is snappy's block of that stream.
    const Bytes payload = writePayload(manager);
    std::string raw;
    ASSERT_TRUE(snappy::Uncompress(payload.data(), payload.size(), &raw));
    EXPECT_EQ(Bytes(raw.begin(), raw.end()), storagetest::rawStream(14, spec));
}

TEST(StoragePayload, LargeStackIsTheSameStreamInEverySnappyBlock) {
    // Several hundred kilobytes: the stream is produced in pieces, and values and
    // headers straddle the pieces' boundaries.
    const uint32_t n = 20011;
    StackSpec spec;
    spec.vertexCount = static_cast<int32_t>(n);
    LayerSpec leaf;
    leaf.name = "Big";
    leaf.rows = static_cast<int32_t>(n);
    for (uint32_t v = 0; v < n; ++v)
        leaf.mask.push_back((v % 5) * 0.25);
    for (int32_t influence : {2, 9, 4}) {
        std::vector<double> column;
        for (uint32_t v = 0; v < n; ++v)
            column.push_back(((v * 7 + static_cast<uint32_t>(influence)) % 9) * 0.125);
        leaf.columns.emplace_back(influence, column);
    }
    LayerSpec second = leaf;
    second.name = std::string(70000, 'n'); // a header run longer than a piece
    spec.layers = {leaf, second};

    SkinLayerManager manager;
    ASSERT_EQ(load(14, storagetest::payload(14, spec), manager), "");
    const std::vector<char> expected = storagetest::rawStream(14, spec);
    EXPECT_EQ(writeRawStream(manager), expected);
    // Snappy's output does not depend on how the input was handed to it.
    std::string reference;
    snappy::Compress(expected.data(), expected.size(), &reference);
    EXPECT_EQ(writePayload(manager), Bytes(reference.begin(), reference.end()));
}

TEST(StoragePayload, OnlyLeafColumnsWithAPositiveWeightAreSaved) {
    SkinLayerManager manager;
    manager.setVertexCount(2);
    Layer* group = manager.createLayer();
    group->setParent(manager.root, -1);
    Layer* leaf = manager.createLayer();
    leaf->setParent(group, -1);
    // Columns in creation order 7 (all zero), 2 (negative), 5 (one positive), 3.
    const std::vector<std::pair<int32_t, std::vector<float>>> columns = {
        {7, {0.0f, 0.0f}}, {2, {-0.5f, 0.0f}}, {5, {0.0f, 0.25f}}, {3, {1.0f, 0.75f}}};
    for (const auto& [influence, vals] : columns) {
        const int32_t c = leaf->weights.ensureColumn(influence);
        for (uint32_t v = 0; v < 2; ++v)
            leaf->weights.row(v)[c] = vals[v];
    }
    // The group's matrix holds composed weights, which are never saved.
    group->weights.ensureColumn(3);
    group->weights.row(0)[0] = 1.0f;

    StackSpec expected;
    expected.vertexCount = 2;
    LayerSpec leafSpec;
    leafSpec.name = "<untitled>";
    leafSpec.rows = 2;
    leafSpec.columns = {{5, {0.0, 0.25}}, {3, {1.0, 0.75}}};
    LayerSpec groupSpec;
    groupSpec.name = "<untitled>";
    groupSpec.children = {leafSpec};
    expected.layers = {groupSpec};
    EXPECT_EQ(writeRawStream(manager), storagetest::rawStream(14, expected));

    SkinLayerManager reloaded;
    ASSERT_EQ(load(14, writePayload(manager), reloaded), "");
    const Layer& leafBack = *reloaded.root->children[0]->children[0];
    EXPECT_EQ(leafBack.weights.columnInfluences, (std::vector<int32_t>{5, 3}));
    EXPECT_EQ(leafBack.weights.columnOf(7), -1);
    EXPECT_EQ(reloaded.root->children[0]->weights.usedColumns(), 0u);
}

TEST(StoragePayload, LoadingRenumbersLayersAndAddsToWhatIsThere) {
    SkinLayerManager saved;
    ASSERT_EQ(load(14, storagetest::payload(14, sampleStack()), saved), "");
    const Bytes payload = writePayload(saved);

    // A fresh manager numbers the loaded layers 1, 2, ... in depth-first order.
    SkinLayerManager fresh;
    ASSERT_EQ(load(14, payload, fresh), "");
    std::vector<uint32_t> ids;
    for (const Layer* l : depthFirst(*fresh.root))
        ids.push_back(l->id);
    EXPECT_EQ(ids, (std::vector<uint32_t>{1, 2, 3, 4}));

    // A manager with layers of its own keeps them; the loaded ones follow.
    SkinLayerManager busy;
    busy.setVertexCount(3);
    Layer* own = busy.createLayer(6);
    own->setParent(busy.root, -1);
    busy.mirrorSettings.influencesMapping.push_back(InfluencePair{8, 9});
    ASSERT_EQ(load(14, payload, busy), "");
    ASSERT_EQ(busy.root->children.size(), 3u);
    EXPECT_EQ(busy.root->children[0], own);
    ids.clear();
    for (const Layer* l : depthFirst(*busy.root))
        ids.push_back(l->id);
    EXPECT_EQ(ids, (std::vector<uint32_t>{6, 7, 8, 9, 10}));
    ASSERT_EQ(busy.mirrorSettings.influencesMapping.size(), 3u);
    EXPECT_EQ(busy.mirrorSettings.influencesMapping[0].source, 8);
}

TEST(StoragePayload, MirrorSettingsTextsInBothDirections) {
    // Stored axis / mode text -> value in memory -> text saved again.
    struct Case {
        std::string axis;
        int32_t axisValue;
        std::string axisSaved;
        std::string mode;
        int32_t modeValue;
        std::string modeSaved;
    };
    const std::vector<Case> cases = {
        {"x", 0, "x", "closestPoint", 0, "closestPoint"},
        {"y", 1, "y", "uvSpace", 1, "uvSpace"},
        {"undefined", 3, "undefined", "vertexId", 2, "vertexId"},
        {"w", 3, "undefined", "", 0, "closestPoint"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis + "/" + c.mode);
        StackSpec spec;
        spec.axis = c.axis;
        spec.transferMode = c.mode;
        SkinLayerManager manager;
        ASSERT_EQ(load(13, storagetest::payload(13, spec), manager), "");
        EXPECT_EQ(manager.mirrorSettings.axis, c.axisValue);
        EXPECT_EQ(manager.mirrorSettings.vertexTransferMode, c.modeValue);
        spec.axis = c.axisSaved;
        spec.transferMode = c.modeSaved;
        EXPECT_EQ(writeRawStream(manager), storagetest::rawStream(14, spec));
    }
    // A transfer mode outside 0..2 in memory is saved as an empty string.
    SkinLayerManager manager;
    manager.mirrorSettings.vertexTransferMode = 7;
    StackSpec spec;
    spec.transferMode = "";
    EXPECT_EQ(writeRawStream(manager), storagetest::rawStream(14, spec));
}

TEST(StoragePayload, RepeatedMirrorMapSourceKeepsTheLastValue) {
    StackSpec spec;
    spec.mirrorInfluenceMap = {{1, 2}, {3, 4}, {1, 5}};
    SkinLayerManager manager;
    manager.mirrorSettings.mirrorInfluenceMap = {{9, 9}}; // replaced, not merged
    ASSERT_EQ(load(12, storagetest::payload(12, spec), manager), "");
    EXPECT_EQ(manager.mirrorSettings.mirrorInfluenceMap, (std::map<int32_t, int32_t>{{1, 5}, {3, 4}}));
}

// ---------------------------------------------------------------------------
// Damaged payloads.

namespace {

// A manager with one layer of its own, to see that a refused load leaves it alone.
struct Target {
    SkinLayerManager manager;
    Layer* own = nullptr;
    Target() {
        manager.setVertexCount(5);
        own = manager.createLayer();
        own->setParent(manager.root, -1);
        manager.mirrorSettings.mirrorInfluenceMap = {{1, 1}};
        manager.influenceLimitPerVertex = 2;
    }
    void expectUnchanged() const {
        EXPECT_EQ(manager.vertexCount, 5u);
        EXPECT_EQ(manager.layers.size(), 2u);
        ASSERT_EQ(manager.root->children.size(), 1u);
        EXPECT_EQ(manager.root->children[0], own);
        EXPECT_EQ(manager.mirrorSettings.mirrorInfluenceMap, (std::map<int32_t, int32_t>{{1, 1}}));
        EXPECT_EQ(manager.influenceLimitPerVertex, 2u);
        EXPECT_EQ(manager.nextLayerId, 2);
    }
};

bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

} // namespace

TEST(StoragePayloadDamage, CorruptSnappyBlocks) {
    const std::vector<char> good = storagetest::payload(14, sampleStack());
    std::vector<char> badBody = good;
    // Keep the length varint, make the first element a copy: there is nothing yet
    // to copy from.
    std::size_t tag = 0;
    while (static_cast<unsigned char>(good[tag]) & 0x80)
        ++tag;
    ++tag;
    badBody[tag] = static_cast<char>(0x05);
    const std::vector<std::pair<std::vector<char>, std::string>> cases = {
        {std::vector<char>(10, static_cast<char>(0xFF)), "failed to uncompress skin data (1)"},
        {badBody, "failed to uncompress skin data (2)"},
        // Claims 2^31 bytes from a handful: refused without allocating them.
        {{static_cast<char>(0x80), static_cast<char>(0x80), static_cast<char>(0x80), static_cast<char>(0x80), 0x08, 0,
          0},
         "failed to uncompress skin data (2)"},
    };
    for (const auto& [bytes, message] : cases) {
        Target t;
        EXPECT_EQ(load(14, bytes, t.manager), message);
        t.expectUnchanged();
    }
}

TEST(StoragePayloadDamage, EveryTruncationIsRefused) {
    // Each prefix is copied into a buffer of exactly its size, so that the address
    // sanitizer build catches any read past the end.
    for (int version : {10, 11, 13, 14}) {
        SCOPED_TRACE(version);
        const std::vector<char> full = storagetest::payload(version, sampleStack());
        for (std::size_t n = 0; n < full.size(); ++n) {
            const std::vector<char> prefix(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
            Target t;
            const std::string error = load(version, prefix, t.manager);
            EXPECT_FALSE(error.empty()) << "prefix " << n;
            if (version < 14) {
                EXPECT_TRUE(startsWith(error, "Velane: ")) << error;
            }
            t.expectUnchanged();
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

TEST(StoragePayloadDamage, InconsistentStreamsAreRefused) {
    using storagetest::StreamBuilder;
    auto withLayer = [](const LayerSpec& layer, int32_t vertexCount) {
        StackSpec s;
        s.vertexCount = vertexCount;
        s.layers = {layer};
        return storagetest::rawStream(13, s);
    };
    LayerSpec rowsMismatch;
    rowsMismatch.rows = 2;
    rowsMismatch.columns = {{0, {1.0, 1.0}}};
    LayerSpec shortMask;
    shortMask.mask = {1.0, 1.0};
    LayerSpec negativeInfluence;
    negativeInfluence.rows = 3;
    negativeInfluence.columns = {{-1, {1.0, 1.0, 1.0}}};
    LayerSpec hugeInfluence;
    hugeInfluence.rows = 3;
    hugeInfluence.columns = {{0x7FFFFFFF, {1.0, 1.0, 1.0}}};
    // Each layer alone may use the largest index; together their lookup tables would
    // take gigabytes for a stream of a few hundred bytes.
    LayerSpec largestInfluence;
    largestInfluence.rows = 3;
    largestInfluence.columns = {{kMaxInfluenceIndex, {1.0, 1.0, 1.0}}};
    StackSpec largestInEveryLayer;
    largestInEveryLayer.vertexCount = 3;
    largestInEveryLayer.layers = {largestInfluence, largestInfluence};

    // A name length beyond the data, negative counts, a child count the data cannot hold.
    StreamBuilder longName;
    longName.i32(3).i32(1).i32(1000).i32(0);
    StreamBuilder negativeVertices;
    negativeVertices.i32(-3).i32(0).i32(0).i32(0).f64(0).f64(0.1).str("x").str("").i32(0);
    StreamBuilder negativeMask;
    negativeMask.i32(3).i32(1).str("a").i32(1).f64(1).i32(-1).i32(0).i32(0).i32(0).u8(0).u8(0).u8(0).i32(0);
    StreamBuilder manyChildren;
    manyChildren.i32(3).i32(0x7FFFFFFF).str("a").i32(1).f64(1).i32(0).i32(0).i32(0).i32(0).u8(0).u8(0).u8(0).i32(0);
    StreamBuilder hugeColumnCount;
    hugeColumnCount.i32(3).i32(1).str("a").i32(1).f64(1).i32(0).i32(0).i32(3).i32(0x7FFFFFFF).i32(0).f64(1);

    const std::vector<std::pair<std::string, std::vector<char>>> cases = {
        {"rows differ from the vertex count", withLayer(rowsMismatch, 3)},
        {"mask shorter than the vertex count", withLayer(shortMask, 3)},
        {"negative influence", withLayer(negativeInfluence, 3)},
        {"absurd influence index", withLayer(hugeInfluence, 3)},
        {"largest influence index in two layers", storagetest::rawStream(13, largestInEveryLayer)},
        {"name length beyond the data", longName.bytes},
        {"negative vertex count", negativeVertices.bytes},
        {"negative mask count", negativeMask.bytes},
        {"child count beyond the data", manyChildren.bytes},
        {"column count beyond the data", hugeColumnCount.bytes},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        Target t;
        const std::string error = load(13, bytes, t.manager);
        EXPECT_TRUE(startsWith(error, "Velane: ")) << error;
        t.expectUnchanged();
    }
    // The row mismatch names the layer and both counts.
    Target t;
    EXPECT_EQ(load(13, withLayer(rowsMismatch, 3), t.manager),
              "Velane: skin layer data is corrupt: weights of layer \"layer\" have 2 rows for 3 vertices");
}

// Bytes left over after the settings load what was read, with a warning: most
// likely a damaged count read the rest out of step (a root child count edited
// to 0 in a scene file loads no layers), but a stream of an older version may
// carry bytes this reader does not use.
TEST(StoragePayloadDamage, BytesLeftOverLoadWithAWarning) {
    StackSpec oneLayer;
    oneLayer.vertexCount = 3;
    oneLayer.layers = {LayerSpec()};
    std::vector<char> bytes = storagetest::rawStream(13, oneLayer);
    bytes.push_back(0);
    SkinLayerManager manager;
    std::string warning;
    ASSERT_EQ(decodePayload(13, bytes.data(), bytes.size(), manager, warning), "");
    EXPECT_EQ(warning,
              "Velane: skin layer data has 1 bytes left over after the layers and settings; it may be damaged");
    EXPECT_EQ(manager.root->children.size(), 1u);
}

TEST(StoragePayloadDamage, ParserHandlesDeepNestingWithoutRecursion) {
    // 200000 nested layers, each the only child of the one above.
    const int depth = 200000;
    storagetest::StreamBuilder b;
    b.i32(0).i32(1);
    for (int i = 0; i < depth; ++i)
        b.str("n").i32(1).f64(1).i32(0).i32(0).i32(0).i32(0).u8(0).u8(0).u8(0).i32(i + 1 < depth ? 1 : 0);
    b.i32(0).i32(0).f64(0).f64(0.1).str("x").str("").i32(0);
    StoredStack stack;
    ASSERT_EQ(parseRawStream(13, b.bytes.data(), b.bytes.size(), stack), "");
    ASSERT_EQ(stack.layers.size(), static_cast<std::size_t>(depth));
    EXPECT_EQ(stack.layers.back().parent, depth - 2);
}

TEST(StoragePayloadDamage, DeepNestingLoadsInSavedOrder) {
    // A chain of 20000 groups, each holding a leaf and then the next group. Loading
    // must not walk the whole chain for every layer it puts in place.
    const int depth = 20000;
    storagetest::StreamBuilder b;
    b.i32(0).i32(1);
    auto fields = [&b](const std::string& name) {
        b.str(name).i32(1).f64(1).i32(0).i32(0).i32(0).i32(0).u8(0).u8(0).u8(0);
    };
    for (int i = 0; i < depth; ++i) {
        fields("c" + std::to_string(i));
        b.i32(i + 1 < depth ? 2 : 1);
        fields("l" + std::to_string(i));
        b.i32(0);
    }
    b.i32(0).i32(0).f64(0).f64(0.1).str("x").str("").i32(0);
    SkinLayerManager manager;
    ASSERT_EQ(load(13, b.bytes, manager), "");
    // Ids are handed out in the saved (depth-first) order: c0 l0 c1 l1 ...
    ASSERT_EQ(manager.root->children.size(), 1u);
    const Layer* group = manager.root->children[0];
    for (int i = 0; i < depth; ++i) {
        ASSERT_EQ(group->name, "c" + std::to_string(i));
        ASSERT_EQ(group->children.size(), i + 1 < depth ? 2u : 1u);
        const Layer* leaf = group->children[0];
        EXPECT_EQ(leaf->name, "l" + std::to_string(i));
        EXPECT_EQ(leaf->id, group->id + 1);
        if (i + 1 < depth) {
            EXPECT_EQ(group->children[1]->id, leaf->id + 1);
            group = group->children[1];
        }
    }
}

// A stored value that is not a finite number refuses the whole payload and
// leaves the manager as it was; fractions outside 0..1 are clamped, with one
// warning for the whole load.
TEST(StoragePayload, NonFiniteValuesRefuseThePayloadAndFractionsAreClamped) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        void (*damage)(StackSpec& s, double bad);
        const char* message;
    } cases[] = {
        {"weight", [](StackSpec& s, double bad) { s.layers[0].columns[0].second[1] = bad; },
         "a weight of influence 4 of layer \"Base\""},
        {"mask", [](StackSpec& s, double bad) { s.layers[0].mask[2] = bad; }, "a mask value of layer \"Base\""},
        {"dq", [](StackSpec& s, double bad) { s.layers[1].children[0].dq[0] = bad; },
         "a dq value of layer \"Child A\""},
        {"opacity", [](StackSpec& s, double bad) { s.layers[0].opacity = bad; }, "the opacity of layer \"Base\""},
        {"prune", [](StackSpec& s, double bad) { s.pruneThreshold = bad; }, "the prune filter threshold"},
        {"width", [](StackSpec& s, double bad) { s.mirrorWidth = bad; }, "the mirror width"},
    };
    for (const Case& c : cases) {
        for (double bad : {inf, -inf, nan, 1e39}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(bad));
            StackSpec s = sampleStack();
            c.damage(s, bad);
            SkinLayerManager manager;
            const std::string error = load(14, storagetest::payload(14, s), manager);
            EXPECT_EQ(error.rfind("Velane: ", 0), 0u) << error;
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
            EXPECT_TRUE(manager.root->children.empty());
            EXPECT_EQ(manager.vertexCount, 0u);
        }
    }

    StackSpec s = sampleStack();
    s.layers[0].columns[0].second = {1.5, -0.5, 0.25};
    s.layers[0].mask = {2.0, -1.0, 0.5};
    s.layers[1].children[0].dq = {1.2, 0.5, -0.1};
    s.layers[0].opacity = -3.0;
    SkinLayerManager manager;
    std::string warning;
    const std::vector<char> bytes = storagetest::payload(14, s);
    ASSERT_EQ(decodePayload(14, bytes.data(), bytes.size(), manager, warning), "");
    EXPECT_NE(warning.find("held 7 weight, mask, dq or opacity values outside 0..1"), std::string::npos) << warning;
    const std::vector<const Layer*> layers = depthFirst(*manager.root);
    EXPECT_EQ(column(*layers[0], 4), (std::vector<float>{1.0f, 0.0f, 0.25f}));
    EXPECT_EQ(values(layers[0]->mask), (std::vector<float>{1.0f, 0.0f, 0.5f}));
    EXPECT_EQ(values(layers[2]->dq), (std::vector<float>{1.0f, 0.5f, 0.0f}));
    EXPECT_EQ(layers[0]->opacity, 0.0f);

    const std::vector<char> sound = storagetest::payload(14, sampleStack());
    SkinLayerManager other;
    ASSERT_EQ(decodePayload(14, sound.data(), sound.size(), other, warning), "");
    EXPECT_EQ(warning, "");
}
