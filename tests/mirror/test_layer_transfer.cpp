// Copying a layer tree from one manager onto another through a vertex mapping
// and influence pairs, on plain meshes.
#include "engine/skin_layer_manager.h"
#include "mirror/build_mapping.h"
#include "mirror/influence_pairs.h"
#include "mirror/layer_transfer.h"
#include "mirror_test_meshes.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace velane;
using mirror_test::evenSteps;
using mirror_test::hashUnit;
using mirror_test::makeGrid;
using Transfer::Matrix4;
using Transfer::PlainMesh;
using Transfer::TransferSide;

namespace {

using Pairs = std::vector<InfluencePair>;

// Nudges x and y by 0.03 times hashUnit, using the separate inputs 2v and 2v+1 so that each
// coordinate of each vertex gets its own offset. z is left as it is.
void shake(uint32_t v, Transfer::Point3& p) {
    p[0] += 0.03 * hashUnit(2 * v);
    p[1] += 0.03 * hashUnit(2 * v + 1);
}

// 5 x 4 vertices over [0, 1] x [0, 1], slightly irregular.
std::shared_ptr<PlainMesh> sourceGrid() {
    // The fifth field passes shake as the per-vertex displacement, so the source grid is not
    // exactly regular and a closest-point lookup cannot rely on vertices lining up by chance.
    return makeGrid({evenSteps(0, 1, 5), evenSteps(0, 1, 4), nullptr, nullptr, shake});
}

// Deterministic test weight equal to 0.05 plus a scaled |hashUnit|, so no entry is ever zero. The
// input layer*1000 + v*10 + influence keeps layers, vertices and influences apart while influence
// stays below 10 and v*10 + influence below 1000.
float fill(uint32_t layer, uint32_t v, int32_t influence) {
    return 0.05f +
           0.1f * static_cast<float>(std::fabs(hashUnit(layer * 1000 + v * 10 + static_cast<uint32_t>(influence))));
}

// Puts the offset in the fourth row, m[3], matching the layout in which the mapping tests set
// back.m[3][0] for a move along x. The other entries keep the default Matrix4, which these tests
// pass as "no transform".
Matrix4 translation(double x, double y, double z) {
    Matrix4 m;
    m.m[3] = {{x, y, z, 1.0}};
    return m;
}

// A source tree: "group" (opacity 0.5, dq mirrored) holding "a" (mask)
// and "b" (disabled, dq), then "c" on top; influences 0..3 in every layer.
struct SourceTree {
    // Built without a thread runner, unlike the destination, which gets the fixture's runner as
    // its second argument.
    SkinLayerManager manager{nullptr, nullptr};
    Layer* group = nullptr;
    Layer* a = nullptr;
    Layer* b = nullptr;
    Layer* c = nullptr;

    // The vertex count must be set before add() runs, because add() fills rows 0..vertexCount-1.
    // With n = 20 and v = 10, a's mask is 0.1 + 0.8*10/20 = 0.5 and b's dq is 1 - 0.5*10/20 =
    // 0.75.
    explicit SourceTree(uint32_t n) {
        manager.setVertexCount(n);
        group = add("group", manager.root);
        a = add("a", group);
        b = add("b", group);
        c = add("c", manager.root);
        group->setOpacity(0.5f);
        group->effects.config.mirrorDq = true;
        group->effects.config.direction = 2;
        b->setEnabled(false);
        a->mask.resize(n);
        b->dq.resize(n);
        for (uint32_t v = 0; v < n; ++v) {
            a->mask[v] = 0.1f + 0.8f * v / n;
            b->dq[v] = 1.0f - 0.5f * v / n;
        }
        // Every layer is marked dirty and flushed so the source root's composed weights are
        // current before any transfer reads them.
        for (Layer* l : depthFirst())
            manager.markDirty(l, kChangeAll);
        manager.flush();
    }
    // Creates columns for influences 0..3, then fills every row with fill(id, v, i), so values
    // differ between layers. Passing -1 to setParent appends after the existing children, which
    // the ordering checks in the tests depend on.
    Layer* add(const char* name, Layer* parent) {
        Layer* l = manager.createLayer();
        l->setName(name);
        l->setParent(parent, -1);
        for (int32_t i = 0; i < 4; ++i)
            l->weights.ensureColumn(i);
        for (uint32_t v = 0; v < manager.vertexCount; ++v)
            for (int32_t i = 0; i < 4; ++i)
                l->weights.row(v)[i] = fill(l->id, v, i);
        return l;
    }
    // The same order in which the copies are expected to appear in `created`, so copyOf(k) is the
    // copy of depthFirst()[k].
    std::vector<Layer*> depthFirst() const { return {group, a, b, c}; }
};

// Sends each influence 0..count-1 to itself, e.g. count 4 gives {0,0},{1,1},{2,2},{3,3}.
Pairs identity(int32_t count) {
    Pairs p;
    for (int32_t i = 0; i < count; ++i)
        p.push_back({i, i});
    return p;
}

class LayerTransfer : public ::testing::Test {
protected:
    // Two worker threads, shared with every destination manager that bindDestination creates.
    ThreadRunner threads{2};
    std::shared_ptr<PlainMesh> mesh = sourceGrid();
    // Members initialise in declaration order, so mesh already exists when source reads its vertex
    // count.
    SourceTree source{mesh->vertexCount()};
    std::unique_ptr<SkinLayerManager> destination;
    Layer* existing = nullptr;
    std::vector<Layer*> created;

    void SetUp() override { bindDestination(mesh->vertexCount()); }
    // Replaces the destination with a fresh manager that holds a single root child named
    // "existing", so every case starts from the same tree. `created` is not touched here, and
    // callers that reuse the fixture clear it themselves.
    void bindDestination(uint32_t n) {
        destination = std::make_unique<SkinLayerManager>(nullptr, &threads);
        destination->setVertexCount(n);
        existing = destination->createLayer();
        existing->setName("existing");
        existing->setParent(destination->root, -1);
        destination->flush();
    }
    // The source side is always the fixture grid. Each call appends the four new copies to
    // `created`, so the results of repeated calls accumulate.
    void transfer(const PlainMesh& to, const Pairs& pairs, const Matrix4& sourceMatrix = Matrix4(),
                  const Matrix4& destinationMatrix = Matrix4(), int32_t mode = Transfer::kClosestPoint) {
        Transfer::transferLayers(source.manager, TransferSide{mesh.get(), sourceMatrix}, *destination,
                                 TransferSide{&to, destinationMatrix}, mode, pairs, created);
    }
    // The created copy of a source layer, by depth-first position.
    Layer* copyOf(size_t position, size_t round = 0) const { return created.at(round * 4 + position); }
};

// Compares only the influences that have columns in the source layer. Mask and dq must be present
// on both sides or absent on both before their values are compared.
void expectSameValues(const Layer& from, const Layer& to, float tolerance) {
    SCOPED_TRACE(from.name);
    ASSERT_EQ(to.weights.rows, from.weights.rows);
    for (uint32_t v = 0; v < from.weights.rows; ++v)
        for (int32_t i : from.weights.columnInfluences)
            EXPECT_NEAR(to.weights.value(v, i), from.weights.value(v, i), tolerance) << "vertex " << v << " inf " << i;
    ASSERT_EQ(to.mask.exists(), from.mask.exists());
    ASSERT_EQ(to.dq.exists(), from.dq.exists());
    for (uint32_t v = 0; v < from.mask.count; ++v)
        EXPECT_NEAR(to.mask[v], from.mask[v], tolerance) << "mask vertex " << v;
    for (uint32_t v = 0; v < from.dq.count; ++v)
        EXPECT_NEAR(to.dq[v], from.dq[v], tolerance) << "dq vertex " << v;
}

TEST_F(LayerTransfer, IdenticalMeshesReproduceTheTreeAfterTheExistingLayers) {
    transfer(*mesh, identity(4));
    // One copy for each source layer: group, a, b and c.
    ASSERT_EQ(created.size(), 4u);
    // Shape: existing, group(a, b), c under the root.
    const std::vector<Layer*>& top = destination->root->children;
    // The copies come after the destination's own layer. Only group and c land at the root,
    // because a and b go inside the copy of group.
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0], existing);
    EXPECT_EQ(top[1], copyOf(0));
    EXPECT_EQ(top[2], copyOf(3));
    EXPECT_EQ(copyOf(0)->children, (std::vector<Layer*>{copyOf(1), copyOf(2)}));
    const std::vector<Layer*> originals = source.depthFirst();
    for (size_t k = 0; k < originals.size(); ++k) {
        const Layer& from = *originals[k];
        const Layer& to = *copyOf(k);
        EXPECT_EQ(to.name, from.name);
        EXPECT_EQ(to.opacity, from.opacity);
        EXPECT_EQ(to.enabled, from.enabled);
        EXPECT_EQ(to.effects.config.direction, from.effects.config.direction);
        EXPECT_EQ(to.effects.config.mirrorWeights, from.effects.config.mirrorWeights);
        EXPECT_EQ(to.effects.config.mirrorMask, from.effects.config.mirrorMask);
        EXPECT_EQ(to.effects.config.mirrorDq, from.effects.config.mirrorDq);
        // The copy is registered in the destination manager under its own id, not only linked into
        // the tree.
        EXPECT_EQ(destination->findLayer(to.id), &to);
        expectSameValues(from, to, 1e-5f);
    }
    // The update cycle ran: the destination's composition is the source's.
    EXPECT_TRUE(destination->updateTracker.dirty.isEmpty());
    for (uint32_t v = 0; v < mesh->vertexCount(); ++v)
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_NEAR(destination->root->weights.value(v, i), source.manager.root->weights.value(v, i), 1e-5f);
}

TEST_F(LayerTransfer, PairsDecideWhereEachInfluenceLands) {
    // On identical meshes a mapped row is the source row moved along the pairs.
    struct Case {
        const char* name;
        Pairs pairs;
        // Expected raw (uncapped) destination influence -> sum of source influences.
        std::vector<std::pair<int32_t, std::vector<int32_t>>> raw;
        std::vector<int32_t> absent;
    } cases[] = {
        {"one missing", {{0, 0}, {1, 1}, {3, 3}}, {{0, {0}}, {1, {1}}, {3, {3}}}, {2}},
        {"two onto one", {{0, 7}, {1, 7}, {2, 2}}, {{7, {0, 1}}, {2, {2}}}, {0, 1, 3}},
        {"one onto two", {{0, 5}, {0, 6}}, {{5, {0}}, {6, {0}}}, {0, 1, 2, 3}},
        {"absent source", {{9, 1}, {2, 1}}, {{1, {2}}}, {0, 2, 3, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        created.clear();
        // A fresh destination for each case, because each case checks only the four copies of its
        // own transfer.
        bindDestination(mesh->vertexCount());
        // Rows of "c" made heavy, so that sums go over 1 and get capped.
        for (uint32_t v = 0; v < mesh->vertexCount(); ++v)
            for (int32_t i = 0; i < 4; ++i)
                source.c->weights.row(v)[i] = 0.2f + 0.1f * i;
        transfer(*mesh, c.pairs);
        // Position 3 in depth-first order is the copy of "c".
        const Layer& to = *copyOf(3);
        for (int32_t i : c.absent)
            EXPECT_LT(to.weights.columnOf(i), 0) << "influence " << i;
        for (uint32_t v = 0; v < mesh->vertexCount(); ++v) {
            float total = 0.0f;
            for (const auto& entry : c.raw)
                for (int32_t s : entry.second)
                    total += source.c->weights.value(v, s);
            // When the mapped source values add up past 1, they are scaled so the row sums to 1.
            // For example, a total of 1.25 gives a scale of 0.8. A total of 1 or less is left as
            // it is.
            const float scale = total > 1.0f ? 1.0f / total : 1.0f;
            float rowSum = 0.0f;
            for (const auto& entry : c.raw) {
                float expected = 0.0f;
                for (int32_t s : entry.second)
                    expected += source.c->weights.value(v, s);
                EXPECT_NEAR(to.weights.value(v, entry.first), expected * scale, 1e-5f)
                    << "vertex " << v << " influence " << entry.first;
                rowSum += to.weights.value(v, entry.first);
            }
            // Whatever the pairs, a destination row may never sum past 1.
            EXPECT_LE(rowSum, 1.0f + 1e-5f);
        }
    }
}

TEST_F(LayerTransfer, AnOddLengthJsonMappingUsesItsWholePairsOnly) {
    for (Layer* l : source.depthFirst()) {
        // Influences 4 and 6 get known values. Influence 5 gets a column with no value written
        // here.
        for (int32_t i : {4, 5, 6})
            l->weights.ensureColumn(i);
        for (uint32_t v = 0; v < mesh->vertexCount(); ++v) {
            l->weights.row(v)[l->weights.columnOf(4)] = 0.25f;
            l->weights.row(v)[l->weights.columnOf(6)] = 0.5f;
        }
    }
    rapidjson::Document d;
    d.Parse("[4, 5, 6]");
    // The three-number array holds one whole pair, 4 to 5. The trailing 6 has no partner and is
    // dropped, and influences 0..3 are not paired at all.
    transfer(*mesh, influencePairsFromJson(d));
    for (Layer* l : created) {
        // Only influence 5 survives, as the target of 4. Influence 6 and influences 0..3 have no
        // pair, so they get no column.
        EXPECT_EQ(l->weights.columnInfluences, std::vector<int32_t>{5}) << l->name;
        if (!l->children.empty())
            continue; // a group's weights are recomposed from its children
        for (uint32_t v = 0; v < mesh->vertexCount(); ++v)
            EXPECT_NEAR(l->weights.value(v, 5), 0.25f, 1e-6f);
    }
}

// The source mesh with its vertices renumbered: the same surface, another order.
TEST_F(LayerTransfer, AnotherVertexOrderMatchesByPositionOrByIndexAsTheModeSays) {
    // 20 vertices for the 5 x 4 grid.
    const uint32_t n = mesh->vertexCount();
    std::vector<uint32_t> renumbered(n); // source vertex -> destination vertex
    for (uint32_t v = 0; v < n; ++v)
        renumbered[v] = (v * 7 + 3) % n;
    std::vector<Transfer::Point3> points(n);
    for (uint32_t v = 0; v < n; ++v)
        points[renumbered[v]] = mesh->vertexPosition(v);
    std::vector<std::vector<uint32_t>> quads;
    for (uint32_t r = 0; r + 1 < 4; ++r)
        for (uint32_t c = 0; c + 1 < 5; ++c) {
            const uint32_t v = r * 5 + c;
            // Rows hold 5 vertices, so v, v+1, v+6 and v+5 are the corners of one grid cell,
            // translated into the new numbering.
            quads.push_back({renumbered[v], renumbered[v + 1], renumbered[v + 6], renumbered[v + 5]});
        }
    const PlainMesh shuffled(points, quads);
    struct Case {
        int32_t mode;
        bool byPosition;
    } cases[] = {{Transfer::kClosestPoint, true}, {Transfer::kVertexId, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        bindDestination(n);
        created.clear();
        transfer(shuffled, identity(4), Matrix4(), Matrix4(), c.mode);
        const std::vector<Layer*> originals = source.depthFirst();
        for (size_t k = 0; k < originals.size(); ++k) {
            const Layer& from = *originals[k];
            const Layer& to = *copyOf(k);
            for (uint32_t v = 0; v < n; ++v) {
                const uint32_t d = c.byPosition ? renumbered[v] : v;
                for (int32_t i = 0; i < 4; ++i)
                    EXPECT_NEAR(to.weights.value(d, i), from.weights.value(v, i), 1e-5f)
                        << from.name << " vertex " << v << " inf " << i;
                if (from.mask.exists()) {
                    EXPECT_NEAR(to.mask[d], from.mask[v], 1e-5f) << from.name << " mask vertex " << v;
                }
                if (from.dq.exists()) {
                    EXPECT_NEAR(to.dq[d], from.dq[v], 1e-5f) << from.name << " dq vertex " << v;
                }
            }
        }
    }
}

TEST_F(LayerTransfer, AMovedDestinationMatchesAfterTheWorldMatrices) {
    // The destination's points sit 3 units off in object space; its matrix
    // brings them back onto the source in world space (itself placed by 2 in z).
    std::vector<Transfer::Point3> points;
    std::vector<std::vector<uint32_t>> polygons;
    for (uint32_t v = 0; v < mesh->vertexCount(); ++v) {
        Transfer::Point3 p = mesh->vertexPosition(v);
        // Each destination point sits 3 units below its source point in x.
        points.push_back({{p[0] - 3.0, p[1], p[2]}});
    }
    for (uint32_t v = 0; v + 1 < mesh->vertexCount(); ++v) // any faces: only positions are read
        polygons.push_back({v, v + 1, v});
    PlainMesh moved(points, polygons);
    // In world space the source is p + (0,0,2) and the destination is (p - 3) + (3,0,2) = p +
    // (0,0,2), so every destination vertex lands exactly on its source vertex.
    transfer(moved, identity(4), translation(0, 0, 2), translation(3, 0, 2));
    for (size_t k = 0; k < 4; ++k)
        expectSameValues(*source.depthFirst()[k], *copyOf(k), 1e-5f);

    // Without the destination's matrix the points meet other places.
    created.clear();
    bindDestination(mesh->vertexCount());
    // With identity matrices, destination points at x - 3 lie outside the source's [0,1] range.
    // They pick up values from the nearest edge, so the weights differ from the source.
    transfer(moved, identity(4));
    float largest = 0.0f;
    for (uint32_t v = 0; v < mesh->vertexCount(); ++v)
        largest = std::max(largest, std::fabs(copyOf(3)->weights.value(v, 0) - source.c->weights.value(v, 0)));
    EXPECT_GT(largest, 0.01f);
}

TEST_F(LayerTransfer, NoPairsOrNoMappingCreatesTheLayersWithoutValues) {
    // A single point with no polygons, so there is no surface on which to look up closest points.
    const PlainMesh noFaces(std::vector<Transfer::Point3>{{{0, 0, 0}}}, {});
    struct Case {
        const char* name;
        Pairs pairs;
        bool emptySource;
    } cases[] = {{"no pairs", {}, false}, {"source without faces", identity(4), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        created.clear();
        bindDestination(mesh->vertexCount());
        Transfer::transferLayers(source.manager, TransferSide{c.emptySource ? &noFaces : mesh.get(), Matrix4()},
                                 *destination, TransferSide{mesh.get(), Matrix4()}, Transfer::kClosestPoint, c.pairs,
                                 created);
        ASSERT_EQ(created.size(), 4u);
        for (size_t k = 0; k < 4; ++k) {
            EXPECT_EQ(copyOf(k)->name, source.depthFirst()[k]->name);
            // The names, tree shape and opacity are still copied, but no weights, mask or dq are
            // written.
            EXPECT_FALSE(copyOf(k)->weights.hasData());
            EXPECT_FALSE(copyOf(k)->mask.exists());
            EXPECT_FALSE(copyOf(k)->dq.exists());
        }
        EXPECT_EQ(copyOf(0)->opacity, 0.5f);
        EXPECT_EQ(copyOf(0)->children.size(), 2u);
    }
}

TEST_F(LayerTransfer, TwoTransfersAppendTwoCopies) {
    transfer(*mesh, identity(4));
    transfer(*mesh, identity(4));
    // The second transfer appends another four copies instead of replacing the first four.
    ASSERT_EQ(created.size(), 8u);
    EXPECT_EQ(destination->root->children,
              (std::vector<Layer*>{existing, copyOf(0, 0), copyOf(3, 0), copyOf(0, 1), copyOf(3, 1)}));
    // The copies get fresh ids, so two copies of the same source layer can coexist in one manager.
    EXPECT_NE(copyOf(0, 0)->id, copyOf(0, 1)->id);
    expectSameValues(*source.a, *copyOf(1, 1), 1e-5f);
}

TEST_F(LayerTransfer, DenseOntoCoarseKeepsRowsAtMostOne) {
    // Rows that already sum to 1 on a dense grid, pairs that merge two
    // influences: each coarse row sums to at most 1 (to rounding).
    for (uint32_t v = 0; v < mesh->vertexCount(); ++v) {
        float* r = source.c->weights.row(v);
        float s = r[0] + r[1] + r[2] + r[3];
        for (int i = 0; i < 4; ++i)
            r[i] /= s;
    }
    // A 3 x 2 grid that reaches 0.1 past the source grid on every side, so several coarse vertices
    // fall back to nearest edge points.
    auto coarse = makeGrid({evenSteps(-0.1, 1.1, 3), evenSteps(-0.1, 1.1, 2)});
    bindDestination(coarse->vertexCount());
    // Influence 1 merges into 0. Every source influence still has a target, so no weight is lost.
    transfer(*coarse, {{0, 0}, {1, 0}, {2, 2}, {3, 3}});
    for (Layer* l : created)
        for (uint32_t v = 0; v < coarse->vertexCount(); ++v) {
            EXPECT_LE(l->weights.rowSum(v), 1.0f + 1e-6f) << l->name << " vertex " << v;
            EXPECT_GT(l->weights.rowSum(v), 0.0f);
        }
    // Each copied row of "c" is a weighted blend of source rows that each sum to 1. With every
    // influence kept, the result also sums to 1.
    for (uint32_t v = 0; v < coarse->vertexCount(); ++v)
        EXPECT_NEAR(copyOf(3)->weights.rowSum(v), 1.0f, 1e-5f);
}

// Flattens the root's composed weights for influences 0..3, vertex by vertex, into one vector that
// can be compared exactly.
std::vector<float> rootWeights(const SkinLayerManager& m) {
    std::vector<float> all;
    for (uint32_t v = 0; v < m.vertexCount; ++v)
        for (int32_t i = 0; i < 4; ++i)
            all.push_back(m.root->weights.value(v, i));
    return all;
}

TEST_F(LayerTransfer, TakenOutAndPutBackExactly) {
    // Something to compose before the copies arrive.
    const int32_t column = existing->weights.ensureColumn(1);
    for (uint32_t v = 0; v < mesh->vertexCount(); ++v)
        existing->weights.row(v)[column] = 0.5f;
    // The change is composed now so that `before` contains the existing layer's contribution.
    destination->markDirty(existing, kChangeAll);
    destination->flush();
    const std::vector<float> before = rootWeights(*destination);
    transfer(*mesh, identity(4));
    const std::vector<Layer*> after = destination->root->children;
    const std::vector<float> composedAfter = rootWeights(*destination);
    // The copies must change the composition, or the exact restore checks below would prove
    // nothing.
    ASSERT_NE(composedAfter, before);
    Transfer::TransferredLayers undo;
    undo.adopt(*destination, created);
    // Two rounds show that takeOut and putBack can be repeated without losing layers or drifting
    // in value.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        undo.takeOut();
        EXPECT_EQ(destination->root->children, std::vector<Layer*>{existing});
        for (Layer* l : created)
            EXPECT_EQ(destination->findLayer(l->id), nullptr) << l->name;
        // Exact float equality: removing the copies must compose the same values as before they
        // arrived.
        EXPECT_EQ(rootWeights(*destination), before);
        undo.putBack();
        EXPECT_EQ(destination->root->children, after);
        for (Layer* l : created)
            EXPECT_EQ(destination->findLayer(l->id), l) << l->name;
        // The copy of group gets its two children back in their original order.
        EXPECT_EQ(copyOf(0)->children, (std::vector<Layer*>{copyOf(1), copyOf(2)}));
        EXPECT_EQ(rootWeights(*destination), composedAfter);
    }
    // A copy removed by other means meanwhile is left alone.
    auto removed = destination->takeSubtree(copyOf(3));
    undo.takeOut();
    undo.putBack();
    // putBack restores only the copies still under undo's control. The copy of c that was taken
    // out another way stays out.
    EXPECT_EQ(destination->findLayer(copyOf(3)->id), nullptr);
    EXPECT_EQ(destination->root->children, (std::vector<Layer*>{existing, copyOf(0)}));
}

TEST_F(LayerTransfer, OntoItselfIsRefusedAndChangesNothing) {
    const size_t before = source.manager.layers.size();
    // The source and destination are the same manager, so the call throws and no layer is created.
    EXPECT_THROW(Transfer::transferLayers(source.manager, TransferSide{mesh.get(), Matrix4()}, source.manager,
                                          TransferSide{mesh.get(), Matrix4()}, Transfer::kClosestPoint, identity(4),
                                          created),
                 StatusException);
    EXPECT_EQ(source.manager.layers.size(), before);
    EXPECT_TRUE(created.empty());
}

TEST_F(LayerTransfer, ASingularSourceMatrixIsRefusedBeforeAnythingChanges) {
    Matrix4 flat;
    // A zero z scale flattens everything onto a plane, which makes the matrix singular.
    flat.m[2][2] = 0.0;
    EXPECT_THROW(transfer(*mesh, identity(4), flat), StatusException);
    // The throw comes before any layer is created or attached, so the destination still holds only
    // "existing".
    EXPECT_TRUE(created.empty());
    EXPECT_EQ(destination->root->children.size(), 1u);
}

} // namespace
