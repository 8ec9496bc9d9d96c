/*
 * Checks how work over vertex positions is split into chunks and run, and that the split never
 * changes results. planChunks gives a chunk size and count, parallelForChunks hands the chunks to
 * a ParallelRunner, and ThreadRunner runs the tasks, rethrowing a task's exception and staying
 * usable afterwards. The update cycle splits only once sixteen vertices are dirty. Random layer
 * trees and trees of sixteen-influence leaves are each composed twice, under different runners or
 * kernels, and the results are compared bit for bit.
 */
#include "engine/skin_layer_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <random>
#include <vector>

using namespace velane;

// Below 16 positions there is one serial chunk, or none for 0. From 16 on, the rows fit a size of
// ceil(n / 32) and a count of ceil(n / size): for example, 65 gives size 3 and 22 chunks. The
// count never exceeds 32.
TEST(ParallelSplit, ChunkPlanTable) {
    struct Case {
        uint32_t n, size, count;
        bool parallel;
    };
    const std::vector<Case> cases = {
        {0, 0, 0, false},  {1, 1, 1, false},     {15, 15, 1, false},         {16, 1, 16, true},
        {17, 1, 17, true}, {32, 1, 32, true},    {33, 2, 17, true},          {64, 2, 32, true},
        {65, 3, 22, true}, {1000, 32, 32, true}, {1000000, 31250, 32, true},
    };
    for (const Case& c : cases) {
        ChunkPlan p = planChunks(c.n);
        EXPECT_EQ(p.chunkSize, c.size) << c.n;
        EXPECT_EQ(p.chunkCount, c.count) << c.n;
        EXPECT_EQ(p.parallel, c.parallel) << c.n;
        EXPECT_LE(p.chunkCount, 32u);
    }
}

namespace {

// Runs tasks serially and remembers each batch and the chunks it covered.
struct RecordingRunner : ParallelRunner {
    // Holds one entry per run call, its task count, so tests can see whether the work was split
    // and into how many tasks.
    std::vector<uint32_t> batches;
    void run(uint32_t taskCount, const std::function<void(uint32_t)>& task) override {
        batches.push_back(taskCount);
        for (uint32_t i = 0; i < taskCount; ++i)
            task(i);
    }
};

} // namespace

TEST(ParallelSplit, ChunksCoverEveryPositionOnce) {
    // The sizes sit around the 16 threshold, and some do not divide evenly: 1001 gives 32 chunks
    // of 32, with only 9 left for the last.
    for (uint32_t n : {15u, 16u, 100u, 1001u}) {
        RecordingRunner runner;
        std::vector<int> seen(n, 0);
        parallelForChunks(runner, n, [&](uint32_t first, uint32_t count) {
            for (uint32_t p = first; p < first + count; ++p)
                ++seen[p];
        });
        EXPECT_EQ(seen, std::vector<int>(n, 1)) << n;
        // Below 16 positions the callback runs without the runner. Otherwise every chunk goes out
        // in a single batch.
        EXPECT_EQ(runner.batches.size(), n < 16 ? 0u : 1u) << n;
    }
}

TEST(ParallelSplit, ThreadRunnerRunsEveryTaskOnceAndRethrows) {
    ThreadRunner runner(3);
    for (uint32_t count : {1u, 2u, 7u, 32u}) {
        // The counters are atomic because tasks may run on several threads at once, and each must
        // end at exactly 1.
        std::vector<std::atomic<int>> runs(count);
        runner.run(count, [&](uint32_t i) { ++runs[i]; });
        for (uint32_t i = 0; i < count; ++i)
            EXPECT_EQ(runs[i].load(), 1) << count << " task " << i;
    }
    // The exception from task 5 comes out of run itself.
    EXPECT_THROW(runner.run(32,
                            [](uint32_t i) {
                                if (i == 5)
                                    throw std::runtime_error("task failed");
                            }),
                 std::runtime_error);
    // Still usable after a failure, also from inside a task (runs serially there).
    std::atomic<int> total{0};
    // Four outer tasks each run three inner ones, which makes 12 increments in all.
    runner.run(4, [&](uint32_t) { runner.run(3, [&](uint32_t) { ++total; }); });
    EXPECT_EQ(total.load(), 12);
}

TEST(ParallelSplit, UpdateCycleSplitsAtSixteenDirtyVertices) {
    RecordingRunner runner;
    SkinLayerManager m{nullptr, &runner};
    m.setVertexCount(100);
    Layer* l = m.createLayer();
    l->setParent(m.root, -1);
    l->weights.ensureColumn(0);
    m.flush();
    ASSERT_EQ(runner.batches, (std::vector<uint32_t>{25})); // 100 vertices: 25 tasks of 4

    // The vertices are 0, 6, ... 90: 15 or 16 distinct dirty positions, all inside the 100-vertex
    // mesh.
    std::vector<uint32_t> fifteen, sixteen;
    for (uint32_t v = 0; v < 16; ++v) {
        sixteen.push_back(v * 6);
        if (v < 15)
            fifteen.push_back(v * 6);
    }
    runner.batches.clear();
    m.markDirty(l, VertexSet::list(fifteen, kChangeWeights));
    m.flush();
    // Fifteen dirty vertices stay below the threshold, so the runner is never called.
    EXPECT_TRUE(runner.batches.empty());
    m.markDirty(l, VertexSet::list(sixteen, kChangeWeights));
    m.flush();
    // Sixteen dirty vertices plan as chunks of size 1, so there is one batch of 16 tasks.
    EXPECT_EQ(runner.batches, (std::vector<uint32_t>{16}));
}

namespace {

// 257 splits unevenly: a size of ceil(257 / 32) = 9 gives 29 chunks, and the last holds only 5.
constexpr uint32_t kVertices = 257;

// Makes zero to five writes of up to 0.6 on influences 0 to 11, so a row can be empty, hit one
// influence twice, or sum above 1. The column is created before row(v) is taken.
void randomRow(std::mt19937& rng, Layer* l, uint32_t v) {
    std::uniform_int_distribution<int> count(0, 5), influence(0, 11);
    std::uniform_real_distribution<float> value(0.0f, 0.6f);
    int n = count(rng);
    for (int k = 0; k < n; ++k) {
        int c = l->weights.ensureColumn(influence(rng));
        l->weights.row(v)[c] = value(rng);
    }
}

// Everything is drawn from the seed, so two managers built with the same seed get the same layers,
// created in the same order, with the same data. Multiples of 3 set an influence limit of 3, and
// even seeds set a prune threshold of 0.05.
void buildRandomTree(SkinLayerManager& m, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    m.setVertexCount(kVertices);
    m.setInfluenceLimitPerVertex(seed % 3 == 0 ? 3 : 0);
    m.setPruneFilterThreshold(seed % 2 == 0 ? 0.05f : 0.0f);
    std::vector<Layer*> all{m.root};
    int layerCount = 3 + static_cast<int>(rng() % 9);
    for (int i = 0; i < layerCount; ++i) {
        Layer* l = m.createLayer();
        // The parent is any layer made so far, the root included, and the second argument ranges
        // from -1 to 2.
        l->setParent(all[rng() % all.size()], static_cast<int>(rng() % 4) - 1);
        l->opacity = unit(rng);
        l->enabled = unit(rng) < 0.85f;
        if (unit(rng) < 0.3f) {
            l->mask.grow(kVertices, 0.0f);
            for (uint32_t v = 0; v < kVertices; ++v)
                l->mask[v] = unit(rng);
        }
        if (unit(rng) < 0.4f) {
            l->dq.grow(kVertices, 0.0f);
            for (uint32_t v = 0; v < kVertices; ++v)
                l->dq[v] = unit(rng);
        }
        for (uint32_t v = 0; v < kVertices; ++v)
            randomRow(rng, l, v);
        all.push_back(l);
    }
}

// Edits random rows of random layers and marks them with random flags.
void editRound(SkinLayerManager& m, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<uint32_t> vertex(0, kVertices - 1);
    const uint32_t flagChoices[] = {1, 2, 4, 5, 7};
    int edits = 1 + static_cast<int>(rng() % 3);
    for (int e = 0; e < edits; ++e) {
        // Draws a key from 1 to layers.size() - 1.
        Layer* l = m.findLayer(1 + rng() % (m.layers.size() - 1));
        uint32_t flags = flagChoices[rng() % 5];
        // One edit in six marks the whole mesh without changing any value.
        if (rng() % 6 == 0) {
            m.markDirty(l, flags); // whole mesh
            continue;
        }
        std::vector<uint32_t> vertices;
        // Picks 1 to 60 vertices, possibly repeated. Each one's row is rewritten, and so is its dq
        // entry when the layer has dq.
        uint32_t n = 1 + rng() % 60;
        for (uint32_t k = 0; k < n; ++k) {
            uint32_t v = vertex(rng);
            vertices.push_back(v);
            randomRow(rng, l, v);
            if (l->dq.exists())
                l->dq[v] = static_cast<float>(rng() % 1000) / 1000.0f;
        }
        m.markDirty(l, VertexSet::list(vertices, flags));
    }
}

// memcmp demands identical bits, not nearness, so splitting the work must not change rounding.
// Columns and influences are asserted first because the compared size and layout depend on them.
// Layers are matched by key, and only the root's dq is checked.
void expectSameBits(const SkinLayerManager& a, const SkinLayerManager& b, const std::string& where) {
    for (const auto& entry : a.layers) {
        const LayerWeights& wa = entry.second->weights;
        const LayerWeights& wb = b.findLayer(entry.first)->weights;
        ASSERT_EQ(wa.columns, wb.columns) << where;
        ASSERT_EQ(wa.columnInfluences, wb.columnInfluences) << where;
        if (wa.hasData()) {
            EXPECT_EQ(std::memcmp(wa.data, wb.data, sizeof(float) * wa.rows * wa.columns), 0)
                << where << " layer " << entry.first;
        }
    }
    const FloatArray& da = a.root->dq;
    const FloatArray& db = b.root->dq;
    ASSERT_EQ(da.exists(), db.exists()) << where;
    if (da.exists()) {
        EXPECT_EQ(std::memcmp(da.data, db.data, sizeof(float) * da.count), 0) << where << " dq";
    }
}

} // namespace

// Uses twelve seeds, each composed fully and then through eight rounds of identical edits.
// editSeed mixes seed and round, so every round edits differently.
TEST(ParallelCompose, RandomTreesComposeIdenticallyInParallelAndSerially) {
    SerialRunner serial;
    ThreadRunner threads(4);
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SkinLayerManager s{nullptr, &serial};
        SkinLayerManager p{nullptr, &threads};
        buildRandomTree(s, seed);
        buildRandomTree(p, seed);
        s.flush();
        p.flush();
        ASSERT_TRUE(s.root->weights.hasData());
        expectSameBits(s, p, "seed " + std::to_string(seed) + " full");
        for (uint32_t round = 0; round < 8; ++round) {
            uint32_t editSeed = seed * 1000 + round;
            editRound(s, editSeed);
            editRound(p, editSeed);
            s.flush();
            p.flush();
            expectSameBits(s, p, "seed " + std::to_string(seed) + " round " + std::to_string(round));
        }
    }
}

namespace {

// A tree of sixteen-influence leaves (which the wide row kernels take) in two
// groups, some first children disabled or empty; with `extraColumn`, one leaf
// also has a seventeenth influence of weight zero everywhere, which keeps
// every blend off the wide kernels without changing any weight.
std::vector<Layer*> buildSixteenWideTree(SkinLayerManager& m, uint32_t seed, bool extraColumn) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    m.setVertexCount(kVertices);
    Layer* groupA = m.createLayer();
    groupA->setParent(m.root, -1);
    Layer* groupB = m.createLayer();
    // groupB sits inside groupA at opacity 0.7, so leaves under it blend through two groups.
    groupB->setParent(groupA, -1);
    groupB->opacity = 0.7f;
    // Makes six leaves: three under groupB, two under groupA and one directly under the root.
    Layer* parents[] = {groupB, groupB, groupA, m.root, groupB, groupA};
    std::vector<Layer*> leaves;
    for (Layer* parent : parents) {
        Layer* l = m.createLayer();
        l->setParent(parent, -1);
        l->opacity = 0.4f + 0.6f * unit(rng);
        // For even seeds, only the first leaf made, which sits under groupB, is disabled.
        l->enabled = !(leaves.empty() && seed % 2 == 0);
        for (int32_t i = 0; i < 16; ++i)
            l->weights.ensureColumn(i);
        if (unit(rng) < 0.5f) {
            // A mask is either full length or kVertices / 3 = 85 entries, so some vertices can lie
            // past its end.
            l->mask.grow(rng() % 2 ? kVertices : kVertices / 3, 0.0f);
            for (uint32_t v = 0; v < l->mask.count; ++v)
                l->mask[v] = unit(rng);
        }
        for (uint32_t v = 0; v < kVertices; ++v) {
            float* row = l->weights.row(v);
            // One row in six is left empty. The rest get four additions of up to 0.35 on random
            // influences, which may repeat.
            for (int k = rng() % 6 == 0 ? 4 : 0; k < 4; ++k)
                row[rng() % 16] += 0.35f * unit(rng);
        }
        leaves.push_back(l);
    }
    if (extraColumn)
        leaves[4]->weights.ensureColumn(16);
    return leaves;
}

// Compares only influences 0 to 15, found by influence because the narrow matrices carry a
// seventeenth column. Each float is memcmp'd, so even +0 and -0 must agree.
void expectSameLeadingColumns(const SkinLayerManager& wide, const SkinLayerManager& narrow, const std::string& where) {
    for (const auto& entry : wide.layers) {
        const LayerWeights& a = entry.second->weights;
        const LayerWeights& b = narrow.findLayer(entry.first)->weights;
        if (!a.hasData())
            continue;
        for (uint32_t v = 0; v < a.rows; ++v)
            for (int32_t i = 0; i < 16; ++i)
                ASSERT_EQ(std::memcmp(&a.row(v)[a.columnOf(i)], &b.row(v)[b.columnOf(i)], sizeof(float)), 0)
                    << where << ", layer " << entry.first << ", vertex " << v << ", influence " << i;
    }
}

} // namespace

// The wide kernels (rows of sixteen, the first child written without
// clearing the rows first) against the row-by-row blends: same bits on a
// whole composition and after edits of a few vertices and of whole layers.
TEST(ParallelCompose, WideKernelsComposeAsRowByRow) {
    // Both managers share one threaded runner, so the choice of kernel is what sets them apart.
    ThreadRunner threads(3);
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        SkinLayerManager wide{nullptr, &threads};
        SkinLayerManager narrow{nullptr, &threads};
        const std::vector<Layer*> wideLeaves = buildSixteenWideTree(wide, seed, false);
        const std::vector<Layer*> narrowLeaves = buildSixteenWideTree(narrow, seed, true);
        // The weights were written straight into the matrices, so each leaf is marked dirty as a
        // whole before the first flush.
        for (size_t i = 0; i < wideLeaves.size(); ++i) {
            wide.markDirty(wideLeaves[i], kChangeWeights);
            narrow.markDirty(narrowLeaves[i], kChangeWeights);
        }
        wide.flush();
        narrow.flush();
        // The seventeenth influence reaches the root, so the narrow tree really does carry it
        // through every blend.
        ASSERT_EQ(narrow.root->weights.columns, 17u);
        expectSameLeadingColumns(wide, narrow, "seed " + std::to_string(seed) + " whole");

        std::mt19937 rng(seed);
        for (int round = 0; round < 4; ++round) {
            const size_t leaf = rng() % wideLeaves.size();
            std::vector<uint32_t> vertices;
            for (int k = 0; k < 40; ++k)
                vertices.push_back(rng() % kVertices);
            for (uint32_t v : vertices) {
                const int32_t influence = static_cast<int32_t>(rng() % 16);
                // Each write is 0 to 0.9 in steps of 0.1, on an influence that already has a
                // column in both trees.
                const float w = 0.1f * static_cast<float>(rng() % 10);
                for (Layer* l : {wideLeaves[leaf], narrowLeaves[leaf]})
                    l->weights.row(v)[l->weights.columnOf(influence)] = w;
            }
            // Round 2 marks the whole leaf. The other rounds mark only the 40 drawn vertices,
            // which may repeat.
            if (round == 2) {
                wide.markDirty(wideLeaves[leaf], kChangeWeights);
                narrow.markDirty(narrowLeaves[leaf], kChangeWeights);
            } else {
                wide.markDirty(wideLeaves[leaf], VertexSet::list(vertices, kChangeWeights));
                narrow.markDirty(narrowLeaves[leaf], VertexSet::list(vertices, kChangeWeights));
            }
            wide.flush();
            narrow.flush();
            expectSameLeadingColumns(wide, narrow, "seed " + std::to_string(seed) + " round " + std::to_string(round));
        }
    }
}
