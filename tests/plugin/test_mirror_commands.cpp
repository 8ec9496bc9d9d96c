// Mirroring through vln2Layers and the paint commands, in-process against the linked plug-in: mirroring
// a layer once, live mirror effects, when the mirror mapping is rebuilt, and refused input.
#include "host/skin_cluster_access.h"
#include "mirror/mirror_mapping.h"
#include "paint/core/paint_settings.h"

#include "linked_plugin_test.h"

#include "plugin/plugins.h"

#include <maya/MFloatArray.h>
#include <maya/MFnMesh.h>
#include <maya/MIntArray.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>

namespace {

// A plane in x and z of 0.1 by 0.1, 4 by 1 faces: x at -0.05, -0.025, 0, 0.025, 0.05 in two rows.
const int kVerts = 10;
const int kInfluences = 3;

script::Run mel(const std::string& text) { return script::melShowingErrors(text); }
std::string ok(const std::string& cmd) { return script::okShowingErrors(cmd); }

std::string list(const std::function<double(int)>& value) { return script::numberList(kVerts, value); }

using Rows = std::vector<std::vector<double>>; // [vertex][influence]

struct State {
    Rows weights; // layer 2, influences 0..2
    std::vector<double> mask, dq;
    std::vector<double> skin;
    bool operator==(const State& o) const {
        return weights == o.weights && mask == o.mask && dq == o.dq && skin == o.skin;
    }
};

class MirrorCommands : public LinkedPluginTest {
protected:
    void SetUp() override {
        velane::paintSettings() = velane::PaintSettings();
        ok("file -new -f");
        ok("polyPlane -w 0.1 -h 0.1 -sx 4 -sy 1 -n pl");
        script::skinWithBaseAndTop("pl", "joint -p -0.05 0 0 -n j0; joint -p 0 0 0 -n j1; joint -p 0.05 0 0 -n j2",
                                   "j0 j1 j2", 3); // layer 2 is mirrored below
        ok("vln2Layers -cl 2 pl");
        ok("vln2BrushHandlerCmd -endStroke");
        readPositions();
        // The middle column lies exactly on the mirror plane x = 0 (the guess counts it as negative).
        int onPlane = 0;
        for (const auto& p : positions)
            onPlane += p[0] == 0.0 ? 1 : 0;
        ASSERT_EQ(onPlane, 2);
        mh::UndoQueue::get().flush();
    }

    // Asymmetric values on layer 2: influence 0 and 2 differ on every vertex, rows sum below 1.
    void fillLayer() {
        ok("vln2Layers -id 2 -pt 0 -w \"" + list([](int v) { return 0.05 + 0.04 * v; }) + "\" pl");
        ok("vln2Layers -id 2 -pt 1 -w \"" + list([](int v) { return 0.02 * (v % 3); }) + "\" pl");
        ok("vln2Layers -id 2 -pt 2 -w \"" + list([](int v) { return 0.5 - 0.03 * v; }) + "\" pl");
        ok("vln2Layers -id 2 -pt mask -w \"" + list([](int v) { return 0.1 * v; }) + "\" pl");
        ok("vln2Layers -id 2 -pt dq -w \"" + list([](int v) { return 1.0 - 0.1 * v; }) + "\" pl");
        mh::UndoQueue::get().flush();
    }

    void readPositions() {
        MSelectionList sel;
        sel.add("pl");
        MDagPath path;
        ASSERT_TRUE(sel.getDagPath(0, path));
        ASSERT_TRUE(velane::findNonIntermediateShape(path)); // the skinned shape, not the original below it
        MStatus status;
        MFnMesh fn(path, &status);
        ASSERT_TRUE(status) << status.errorString().asChar();
        MPointArray points;
        status = fn.getPoints(points, MSpace::kObject);
        ASSERT_TRUE(status) << status.errorString().asChar() << " " << fn.numVertices();
        ASSERT_EQ(points.length(), static_cast<unsigned>(kVerts));
        positions.clear();
        for (unsigned i = 0; i < points.length(); ++i)
            positions.push_back({points[i].x, points[i].y, points[i].z});
    }

    // The vertex at the reflection of v across the plane perpendicular to `axis`.
    int image(int v, int axis = 0) const {
        std::vector<double> p = positions[v];
        p[axis] = -p[axis];
        for (int u = 0; u < kVerts; ++u)
            if (std::fabs(positions[u][0] - p[0]) < 1e-6 && std::fabs(positions[u][1] - p[1]) < 1e-6 &&
                std::fabs(positions[u][2] - p[2]) < 1e-6)
                return u;
        ADD_FAILURE() << "vertex " << v << " has no mirror image";
        return v;
    }

    std::vector<double> values(const std::string& target, int id = 2) {
        script::Run r = mel("vln2Layers -q -w -pt " + target + " -id " + std::to_string(id) + " pl");
        EXPECT_TRUE(r.ok) << r.error;
        return r.result.doubles;
    }

    std::vector<double> skin() {
        std::vector<double> all;
        for (int v = 0; v < kVerts; ++v) {
            script::Run r = mel("skinPercent -q -v sk pl.vtx[" + std::to_string(v) + "]");
            EXPECT_TRUE(r.ok) << r.error;
            all.insert(all.end(), r.result.doubles.begin(), r.result.doubles.end());
        }
        return all;
    }

    State state() {
        State s;
        s.weights.assign(kVerts, std::vector<double>(kInfluences, 0.0));
        for (int i = 0; i < kInfluences; ++i) {
            std::vector<double> column = values(std::to_string(i));
            for (int v = 0; v < kVerts && v < static_cast<int>(column.size()); ++v)
                s.weights[v][i] = column[v];
        }
        s.mask = values("mask");
        s.dq = values("dq");
        s.skin = skin();
        return s;
    }

    std::vector<std::vector<double>> positions;
};

// What a mirror run gives a row: (1 - f) own + f mapped, capped to sum 1.
std::vector<double> blend(const std::vector<double>& own, const std::vector<double>& mapped, double f) {
    std::vector<double> out(own.size());
    double sum = 0.0;
    for (size_t i = 0; i < own.size(); ++i)
        sum += out[i] = f > 0.999 ? mapped[i] : (1.0 - f) * own[i] + f * mapped[i];
    if (sum >= 1.0)
        for (double& x : out)
            x /= sum;
    return f < 0.0001 ? own : out;
}

TEST_F(MirrorCommands, MirrorOnceTable) {
    struct Case {
        const char* name;
        const char* pairs; // -influencesMapping
        const char* axis;  // "x", "z", or "x vertexId" for the vertex id mode
        const char* flags; // channels and direction
        // Expected factor per side coordinate; pairs as (source, destination).
        std::function<double(double)> factor;
        std::vector<std::pair<int, int>> mapped;
        bool weights, mask, dq;
    };
    // Width 0.1: the seam band is |side| <= 0.025, half-way at the plane.
    auto p2n = [](double side) { return side >= 0.025 - 1e-6 ? 0.0 : side <= -0.025 + 1e-6 ? 1.0 : 0.5; };
    auto n2p = [&](double side) { return 1.0 - p2n(side); };
    auto flip = [](double) { return 1.0; };
    const std::vector<std::pair<int, int>> swap = {{0, 2}, {2, 0}, {1, 1}};
    const Case cases[] = {
        {"flip with swapped pairs", "0,2,2,0,1,1", "x", "-mlw true -md 3", flip, swap, true, false, false},
        {"positive to negative, width 0.1", "0,2,2,0,1,1", "x", "-mlw true -md 1", p2n, swap, true, false, false},
        // Six vertices at x <= 0 against four at x > 0 (those on the plane count as negative).
        {"guess on x picks negative to positive", "0,2,2,0,1,1", "x", "-mlw true -md 2", n2p, swap, true, false, false},
        // On z five vertices lie on each side: the tie goes positive to negative.
        {"guess on z, tie", "0,2,2,0,1,1", "z", "-mlw true", p2n, swap, true, false, false},
        {"dq only", "0,2,2,0,1,1", "x", "-mld true -md 3", flip, swap, false, false, true},
        {"mask and weights", "0,2,2,0,1,1", "x", "-mlm true -mlw true -md 3", flip, swap, true, true, false},
        // By vertex id a flip only exchanges the paired influences in place.
        {"vertex id flip", "0,2,2,0,1,1", "x vertexId", "-mlw true -md 3", flip, swap, true, false, false},
        // Influences 0 and 2 each feed two: every flipped row adds up to more than 1 and is scaled back.
        {"rows capped",
         "0,0,0,2,2,2,2,1",
         "x",
         "-mlw true -md 3",
         flip,
         {{0, 0}, {0, 2}, {2, 2}, {2, 1}},
         true,
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        fillLayer();
        const bool byId = std::string(c.axis).find("vertexId") != std::string::npos;
        ok(std::string("vln2Layers -cmm -im \"") + c.pairs + "\" -ma " + std::string(c.axis, 1) +
           (byId ? " -vtm vertexId" : "") + " pl");
        const int axis = c.axis[0] == 'z' ? 2 : 0;
        mh::UndoQueue::get().flush();
        const State before = state();
        ok(std::string("vln2Layers -id 2 ") + c.flags + " pl");
        const State after = state();

        for (int v = 0; v < kVerts; ++v) {
            SCOPED_TRACE("vertex " + std::to_string(v));
            const int img = byId ? v : image(v, axis); // by id every vertex is its own source
            const double side = positions[v][axis];
            const double f = c.factor(side);
            if (c.weights) {
                std::vector<double> mapped(kInfluences, 0.0);
                for (auto [s, d] : c.mapped)
                    mapped[d] += before.weights[img][s];
                const std::vector<double> expected = blend(before.weights[v], mapped, f);
                double sum = 0.0;
                for (int i = 0; i < kInfluences; ++i) {
                    EXPECT_NEAR(after.weights[v][i], expected[i], 1e-5) << "influence " << i;
                    sum += after.weights[v][i];
                }
                EXPECT_LE(sum, 1.0 + 1e-5);
            } else {
                EXPECT_EQ(after.weights[v], before.weights[v]);
            }
            auto single = [&](const std::vector<double>& b, const std::vector<double>& a, bool on) {
                ASSERT_EQ(a.size(), static_cast<size_t>(kVerts));
                EXPECT_NEAR(a[v], on ? (1.0 - f) * b[v] + f * b[img] : b[v], 1e-5);
            };
            single(before.mask, after.mask, c.mask);
            single(before.dq, after.dq, c.dq);
        }

        ok("undo");
        EXPECT_TRUE(state() == before) << "undo restores the layer and the skin weights exactly";
        ok("redo");
        EXPECT_TRUE(state() == after);
    }
}

TEST_F(MirrorCommands, NoPairsMirrorsNothing) {
    fillLayer();
    const State before = state();
    for (const char* flags : {"-mlm true", "-mlw true -mlm true -mld true -md 3"}) {
        SCOPED_TRACE(flags);
        ok(std::string("vln2Layers -id 2 ") + flags + " pl");
        EXPECT_TRUE(state() == before);
    }
}

TEST_F(MirrorCommands, LiveEffectShowsMirroredWeightsAndKeepsOwnValues) {
    ok("vln2Layers -cmm -im \"0,2,2,0,1,1\" pl");
    ok("vln2Layers -id 2 -pt 1 pl");
    ok("vln2Layers -id 2 -cme -mlw true pl");
    ok("vln2PaintSettingsCmd -brushRadius 0.001 -brushIntensity 0.9");
    mh::UndoQueue::get().flush();

    // Paint influence 1 on the two vertices at x = 0.05 (where influence 2 dominates the base layer).
    std::vector<int> painted;
    for (int v = 0; v < kVerts; ++v)
        if (positions[v][0] > 0.04)
            painted.push_back(v);
    ASSERT_EQ(painted.size(), 2u);
    ok("vln2BrushHandlerCmd -beginStroke pl");
    for (int v : painted)
        ok("vln2BrushHandlerCmd -stamp -verts \"" + std::to_string(v) + "\" pl");
    ok("vln2BrushHandlerCmd -endStroke");
    const State live = state();

    for (int v : painted) {
        EXPECT_NEAR(live.weights[v][1], 0.9, 1e-6);
        EXPECT_EQ(live.weights[image(v)][1], 0.0); // the layer's own values across the plane stay unpainted
    }

    // Switching the effect off gives the unmirrored composition.
    ok("vln2Layers -id 2 -cme -mlw false pl");
    const State plain = state();
    EXPECT_EQ(plain.weights, live.weights);
    for (int v : painted) {
        // Across the plane the effect showed influence 1 as painted; on the painted side nothing differs.
        EXPECT_GT(live.skin[image(v) * kInfluences + 1] - plain.skin[image(v) * kInfluences + 1], 0.5);
        for (int i = 0; i < kInfluences; ++i)
            EXPECT_NEAR(plain.skin[v * kInfluences + i], live.skin[v * kInfluences + i], 1e-6);
    }

    // Mirroring the own values once the same way composes what the effect showed.
    ok("vln2Layers -id 2 -mlw true -md 1 pl");
    const std::vector<double> mirroredOnce = skin();
    for (size_t k = 0; k < mirroredOnce.size(); ++k)
        EXPECT_NEAR(mirroredOnce[k], live.skin[k], 1e-6) << k;
    ok("undo");
    ok("undo"); // the effect back on
    EXPECT_TRUE(state() == live);

    // The copies are recomputed on load, not saved: the reopened scene composes the same. An edit of the
    // layer below recomposes every vertex from layer 2's copies without mirroring layer 2 again.
    const std::string below = "vln2Layers -id 1 -pt 1 -w \"" + list([](int v) { return 0.03 * v; }) + "\" pl";
    ok(below);
    const std::vector<double> belowEdited = skin();
    ok("undo");
    const std::string file = std::string(VELANE_BINARY_DIR) + "/mirror_effects_test.ma";
    ok("file -rename \"" + file + "\"");
    ok("file -save -type \"mayaAscii\"");
    ok("file -new -f");
    ok("file -open -f \"" + file + "\"");
    const State reopened = state();
    EXPECT_EQ(reopened.weights, live.weights);
    EXPECT_EQ(reopened.skin, live.skin);
    ok(below);
    const std::vector<double> reopenedEdited = skin();
    ASSERT_EQ(reopenedEdited.size(), belowEdited.size());
    for (size_t k = 0; k < belowEdited.size(); ++k)
        EXPECT_NEAR(reopenedEdited[k], belowEdited[k], 1e-6) << k;
    std::remove(file.c_str());
}

TEST_F(MirrorCommands, InteractiveMirrorMirrorsTheStrokeUndoably) {
    ok("vln2Layers -cmm -im \"0,2,2,0,1,1\" pl");
    ok("vln2Layers -id 2 -pt 2 pl");
    ok("vln2PaintSettingsCmd -brushRadius 0.001 -brushIntensity 0.7 -interactiveMirror true");
    mh::UndoQueue::get().flush();
    const State before = state();
    int v = 0;
    while (positions[v][0] < 0.04)
        ++v;
    ok("vln2BrushHandlerCmd -beginStroke pl");
    ok("vln2BrushHandlerCmd -stamp -verts \"" + std::to_string(v) + "\" pl");
    ok("vln2BrushHandlerCmd -endStroke");
    const State after = state();
    EXPECT_NEAR(after.weights[v][2], 0.7, 1e-6);
    EXPECT_NEAR(after.weights[image(v)][0], 0.7, 1e-6); // mirrored into the layer's own values
    EXPECT_EQ(after.weights[image(v)][2], 0.0);
    ok("undo");
    EXPECT_TRUE(state() == before);
}

TEST_F(MirrorCommands, MappingRebuiltOnReconnectAndAxisNotOnWidth) {
    fillLayer();
    ok("vln2Layers -cmm -im \"0,2,2,0,1,1\" pl");
    ok("vln2Layers -id 2 -cme -mlw true pl");
    const std::string node = ok("vln2Layers -q -ldn pl");
    ok("polyPlane -w 0.1 -h 0.1 -sx 4 -sy 1 -n ref");
    ok("polyPlane -w 0.1 -h 0.1 -sx 4 -sy 1 -n ref2");
    ok("vln2Layers -id 2 -mlw true -md 3 pl"); // the first use builds the mapping

    struct Step {
        std::string command;
        bool rebuilds;
    };
    const Step steps[] = {
        {"vln2Layers -cmm -mw 0.2 pl", false},
        {"vln2Layers -cmm -im \"2,0,0,2\" pl", false},
        {"vln2Layers -cmm -ma X pl", false}, // the axis it has
        {"vln2Layers -cmm -ma z pl", true},
        {"connectAttr refShape.outMesh " + node + ".mirrorMesh", true},
        {"disconnectAttr refShape.outMesh " + node + ".mirrorMesh; connectAttr ref2Shape.outMesh " + node +
             ".mirrorMesh",
         true},
        {"vln2Layers -cmm -vtm vertexId pl", true},
        {"vln2Layers -cmm -vtm vertexId pl", false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.command);
        const uint64_t count = velane::mirrorMappingBuildCount();
        ok(s.command);
        ok("vln2Layers -id 2 -mlw true -md 3 pl"); // a mirror use after every step
        EXPECT_EQ(velane::mirrorMappingBuildCount() - count, s.rebuilds ? 1u : 0u);
    }
}

// By UV the mirror mesh's UVs pick each vertex's source: u is reflected about 0.5 and v kept. The
// side still follows the axis (x); a flip gives every vertex the mapped values of its source.
TEST_F(MirrorCommands, UvSpaceMapsThroughTheMirrorMeshUvs) {
    enum Layout { kDefault, kUAlongZ, kNoUvs, kOneSide };
    struct Case {
        const char* name;
        Layout layout;
        int sourceAxis; // the source of a vertex is its image across this axis
    };
    const Case cases[] = {
        {"default UVs: u runs along x", kDefault, 0},
        {"u along z: reflecting u swaps the rows", kUAlongZ, 2},
        // No polygon holds a reflected UV: every vertex falls back to its closest point across x.
        {"no UVs", kNoUvs, 0},
        {"UVs only in u below 0.4", kOneSide, 0},
    };
    const std::vector<std::pair<int, int>> swap = {{0, 2}, {2, 0}, {1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        fillLayer();
        ok("polyPlane -w 0.1 -h 0.1 -sx 4 -sy 1 -n ref");
        if (c.layout != kDefault) {
            MSelectionList sel;
            sel.add("refShape");
            MObject shape;
            ASSERT_TRUE(sel.getDependNode(0, shape));
            MFnMesh fn(shape);
            MPointArray points;
            ASSERT_TRUE(fn.getPoints(points, MSpace::kObject));
            MFloatArray us, vs;
            for (unsigned i = 0; c.layout != kNoUvs && i < points.length(); ++i) {
                // Whole quarters, so that a reflected u lands exactly on a UV of the other row.
                const float x = static_cast<float>(std::round((points[i].x / 0.1 + 0.5) * 4.0) / 4.0),
                            z = static_cast<float>(std::round((points[i].z / 0.1 + 0.5) * 4.0) / 4.0);
                us.append(c.layout == kUAlongZ ? z : 0.4f * x);
                vs.append(c.layout == kUAlongZ ? x : z);
            }
            ASSERT_TRUE(fn.setUVs(us, vs));
            MIntArray counts, vertices;
            ASSERT_TRUE(fn.getVertices(counts, vertices));
            if (c.layout != kNoUvs) {
                ASSERT_TRUE(fn.assignUVs(counts, vertices)); // one UV per vertex, numbered like the vertices
            }
            ASSERT_EQ(fn.numUVs(), static_cast<int>(us.length()));
        }
        ok("connectAttr refShape.outMesh " + ok("vln2Layers -q -ldn pl") + ".mirrorMesh");
        ok("vln2Layers -cmm -im \"0,2,2,0,1,1\" -ma x -vtm uvSpace pl");
        mh::UndoQueue::get().flush();
        const State before = state();
        ok("vln2Layers -id 2 -mlw true -mlm true -md 3 pl");
        const State after = state();
        for (int v = 0; v < kVerts; ++v) {
            SCOPED_TRACE("vertex " + std::to_string(v));
            const int source = image(v, c.sourceAxis);
            std::vector<double> mapped(kInfluences, 0.0);
            for (auto [from, to] : swap)
                mapped[to] += before.weights[source][from];
            for (int i = 0; i < kInfluences; ++i)
                EXPECT_NEAR(after.weights[v][i], mapped[i], 1e-5) << "influence " << i;
            EXPECT_NEAR(after.mask[v], before.mask[source], 1e-5);
        }
    }
}

// A removed layer keeps its mirrored copies while it is out; mirror settings changed meanwhile must
// show once the removal is undone, as they do on a layer that stayed.
TEST_F(MirrorCommands, ALayerBroughtBackMirrorsByTheSettingsOfNow) {
    const std::string settings = "vln2Layers -cmm -im \"0,2,2,0,1,1\" -ma x -mw 0.1 pl";
    const char* const changes[] = {"-ma z", "-im \"0,0,1,1,2,2\"", "-mw 0"};
    for (const char* change : changes) {
        SCOPED_TRACE(change);
        SetUp();
        fillLayer();
        ok(settings);
        ok("vln2Layers -id 2 -cme -mlw true -mlm true pl");
        const State before = state();
        ok(std::string("vln2Layers -cmm ") + change + " pl");
        const State expected = state();
        EXPECT_FALSE(expected == before) << "the change shows on a layer in place";
        ok(settings);
        ASSERT_TRUE(state() == before);

        ok("vln2Layers -rm -id 2 pl");
        ok(std::string("vln2Layers -cmm ") + change + " pl");
        ok("undo");
        EXPECT_TRUE(state() == expected);
    }
}

// A merge down into a layer with a live effect is mirrored at once, and its
// undo gives back the composition from before it.
TEST_F(MirrorCommands, AMergeIntoAMirroredLayerIsMirroredAndUndone) {
    fillLayer();
    ok("vln2Layers -cmm -im \"0,2,2,0,1,1\" pl");
    ok("vln2Layers -id 2 -cme -mlw true pl");
    ok("vln2Layers -add -n above pl");
    ok("vln2Layers -id 3 -pt 0 -w \"" + list([](int v) { return v < 4 ? 0.8 : 0.0; }) + "\" pl");
    mh::UndoQueue::get().flush();
    const State before = state();

    ok("vln2Layers -e -lmd -id 3 pl");
    const State merged = state();
    EXPECT_NE(merged.weights, before.weights);
    // Building the copies again from the merged values composes the same.
    ok("vln2Layers -id 2 -cme -mlw false pl");
    ok("vln2Layers -id 2 -cme -mlw true pl");
    const std::vector<double> rebuilt = skin();
    ASSERT_EQ(rebuilt.size(), merged.skin.size());
    for (size_t k = 0; k < rebuilt.size(); ++k)
        EXPECT_NEAR(rebuilt[k], merged.skin[k], 1e-6) << k;

    ok("undo");
    ok("undo");
    EXPECT_TRUE(state() == merged);
    ok("undo"); // the merge
    EXPECT_TRUE(state() == before);
}

TEST_F(MirrorCommands, BadInputChangesNothing) {
    fillLayer();
    const std::string node = ok("vln2Layers -q -ldn pl");
    ok("vln2Layers -cmm -im \"0,2,2,0\" pl");
    mh::UndoQueue::get().flush();
    const State before = state();

    struct Case {
        std::string setup; // run first
        std::string command;
        std::string error;
        std::string teardown; // run after
    };
    const std::string mirror = "vln2Layers -id 2 -mlw true -md 3 pl";
    const std::string mirrorMesh = node + ".mirrorMesh";
    const Case cases[] = {
        {"", "vln2Layers -cmm -im \"0,2,x,1\" pl", "is not an influence index", ""},
        {"", "vln2Layers -cmm -im \"0,7\" pl", "has no influence 7", ""},
        {"", "vln2Layers -id 2 -mlw true -mw 0.2 pl", "Mirror width has to be preconfigured via separate call", ""},
        // Every point on one spot: no triangle has area.
        {"polyPlane -w 0.000001 -h 0.000001 -sx 4 -sy 1 -n flat; connectAttr flatShape.outMesh " + mirrorMesh, mirror,
         "mirror: could not initialize vertex mapping", "disconnectAttr flatShape.outMesh " + mirrorMesh},
        {"polyPlane -sx 2 -sy 2 -n other; connectAttr otherShape.outMesh " + mirrorMesh, mirror,
         "mirror: could not initialize vertex mapping", "disconnectAttr otherShape.outMesh " + mirrorMesh},
        // A mesh node without points.
        {"createNode mesh -n emptyShape; connectAttr emptyShape.outMesh " + mirrorMesh, mirror,
         "mirror: could not initialize vertex mapping", "disconnectAttr emptyShape.outMesh " + mirrorMesh},
        // No mirror mesh connected and the skinCluster's input mesh gone.
        {"delete plShapeOrig", mirror, "mirror: could not initialize vertex mapping", "undo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setup + " | " + c.command);
        if (!c.setup.empty())
            ok(c.setup);
        script::Run r = mel(c.command);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        EXPECT_TRUE(state() == before);
        if (!c.teardown.empty())
            ok(c.teardown);
    }
    // The refused mappings left the pairs as they were, and with the input mesh back the skinned mesh
    // mirrors across itself again: mirroring still swaps 0 and 2.
    ok(mirror);
    const State after = state();
    EXPECT_NEAR(after.weights[0][2], before.weights[image(0)][0], 1e-5);
}

} // namespace
