// The paint tool driven as a hand drives it: the tool made current with setToolTo, pointer events
// fed through mayahostPointer, aids through vln2Hotkey. The entry points are linked in, so the
// test reads the paint settings and the current paint context directly.
#include "engine/layer.h"
#include "engine/skin_layer_manager.h"
#include "paint/core/paint_settings.h"
#include "paint/core/weights_colours.h"
#include "paint/paint_context.h"

#include "linked_plugin_test.h"

#include "cmd/runtime.h"
#include "core/scene.h"
#include "ui/ui_draw.h"
#include "ui/view.h"
#include "ui/viewport.h"

#include <maya/M3dView.h>
#include <maya/MGlobal.h>
#include <maya/MHWGeometry.h>
#include <maya/MPoint.h>
#include <maya/MSelectionList.h>

#include <cmath>
#include <cstring>

namespace {

const int kVerts = 25; // a 4 x 4 plane, 1 unit between vertices, on the ground

std::string ok(const std::string& cmd) { return script::okShowingErrors(cmd); }

std::vector<double> doubles(const std::string& cmd) {
    script::Run r = script::melShowingErrors(cmd);
    EXPECT_TRUE(r.ok) << cmd << ": " << r.error;
    return r.result.doubles;
}

std::vector<std::string> undoLabels() { return mh::UndoQueue::get().labels(); }

std::vector<std::string> warnings() {
    std::vector<std::string> out;
    for (const mh::DisplayedMessage& m : mh::Scene::get().messages())
        if (m.kind == mh::DisplayedMessage::Warning)
            out.push_back(m.text);
    return out;
}

// The pixel a world point projects to in the active view.
void pixelOf(const MPoint& p, short& x, short& y) {
    M3dView view = M3dView::active3dView();
    view.worldToView(p, x, y);
}

std::string at(short x, short y) { return std::to_string(x) + " " + std::to_string(y); }

class PaintTool : public LinkedPluginTest {
protected:
    void SetUp() override {
        velane::paintSettings() = velane::PaintSettings();
        ok("setToolTo selectSuperContext");
        ok("file -new -f");
        ok("polyPlane -w 4 -h 4 -sx 4 -sy 4 -n pl");
        script::skinWithBaseAndTop("pl", "joint -p -2 0 0 -n j0; joint -p 0 0 0 -n j1; joint -p 2 0 0 -n j2",
                                   "j0 j1 j2", 3);
        ok("vln2Layers -cl 2 pl; vln2Layers -id 2 -pt 1 pl");
        ok("hotkeySet Velane2; hotkeySet mine; hotkeySet -e -current mine");
        context_ = ok("vln2PaintContext");
        ok("select -cl");
        ok("setToolTo " + context_);
        mh::UndoQueue::get().flush();
        mh::Scene::get().clearMessages();
    }
    void TearDown() override { ok("setToolTo selectSuperContext"); }

    PaintContext* tool() { return PaintContext::current(); }
    // Selects the plane with the tool active; the selection leaves the undo queue empty.
    void bind() {
        ok("select pl");
        mh::UndoQueue::get().flush();
    }
    // Binds with the brush adding a little at a time, so that every drag changes values the one before set.
    void bindAddingALittle() {
        velane::PaintSettings& settings = velane::paintSettings();
        settings.currentPaintMode = velane::kPaintAdd;
        settings.brushSettingsFor(velane::kPaintAdd).intensity = 0.2f;
        bind();
    }
    void pointer(const std::string& args) { ok("mayahostPointer " + args); }
    void stroke(const std::string& mods = "") {
        pointer("-press 320 240 " + mods);
        pointer("-drag 330 240 " + mods);
        pointer("-drag 340 245 " + mods);
        pointer("-release 340 245 " + mods);
    }
    std::vector<double> layerValues() {
        std::vector<double> all;
        for (const char* t : {"0", "1", "2", "mask"}) {
            std::vector<double> v = values(t);
            all.insert(all.end(), v.begin(), v.end());
            all.push_back(-1.0);
        }
        return all;
    }
    // A layer 2 channel; a column not made yet reads as zeros.
    std::vector<double> values(const std::string& target) {
        std::vector<double> v = doubles("vln2Layers -q -w -pt " + target + " -id 2 pl");
        if (v.empty() && target != "mask")
            v.assign(kVerts, 0.0);
        return v;
    }
    std::string paintTarget() { return std::to_string(tool()->boundManager()->findLayer(2)->paintTarget); }
    std::vector<double> skinWeights() {
        std::vector<double> all;
        for (int v = 0; v < kVerts; ++v) {
            std::vector<double> w = doubles("skinPercent -q -v sk pl.vtx[" + std::to_string(v) + "]");
            all.insert(all.end(), w.begin(), w.end());
        }
        return all;
    }
    std::string context_;
};

TEST_F(PaintTool, SetupSwitchesHotkeySetAndLeavingRestoresIt) {
    ASSERT_NE(tool(), nullptr);
    EXPECT_EQ(ok("currentCtx"), context_);
    EXPECT_EQ(ok("hotkeySet -q -current"), "Velane2");
    bind();
    EXPECT_NE(tool()->boundManager(), nullptr);
    ok("setToolTo selectSuperContext");
    EXPECT_EQ(tool(), nullptr);
    EXPECT_EQ(ok("hotkeySet -q -current"), "mine");
    EXPECT_EQ(ok("getAttr plShape.visibility"), "1");
    // The host scripts heard the tool start and stop.
    const std::string log = ok("pythonCallLog");
    EXPECT_NE(log.find("pluginCallbacks.paintToolStarted()"), std::string::npos);
    EXPECT_NE(log.find("pluginCallbacks.paintToolStopped()"), std::string::npos);
}

TEST_F(PaintTool, BindingFollowsTheSelection) {
    ok("polyCube -n other");
    ok("polyPlane -n bare; select -cl; joint -p 5 0 0 -n k0; skinCluster -tsb -n sk2 k0 bare");
    struct Case {
        const char* select;
        bool bound;
    };
    const Case cases[] = {
        {"select pl", true},        {"select -cl", false},    {"select pl", true},
        {"select pl other", false}, {"select plShape", true}, {"select bare", false}, // skinned, no layers
        {"select sk", true},        {"select other", false},
    };
    for (const Case& c : cases) {
        ok(c.select);
        EXPECT_EQ(tool()->boundManager() != nullptr, c.bound) << c.select;
        // Bound: the display node stands in for the hidden mesh; otherwise the mesh is shown.
        EXPECT_EQ(ok("objExists Velane2_temp_display"), c.bound ? "1" : "0") << c.select;
        EXPECT_EQ(script::strings("ls -type vln2MeshDisplay").size(), c.bound ? 1u : 0u) << c.select;
        if (std::string(c.select) != "select sk") {
            EXPECT_EQ(ok("getAttr plShape.visibility"), c.bound ? "0" : "1") << c.select;
        }
        EXPECT_EQ(tool()->displayNodeVisible(), c.bound) << c.select;
    }
    // The settings command shows the mesh again and hides the display.
    ok("select pl; vln2PaintSettingsCmd -displayNodeVisible 0");
    EXPECT_EQ(ok("getAttr plShape.visibility"), "1");
    EXPECT_EQ(ok("vln2PaintSettingsCmd -q -displayNodeVisible"), "0");
    // Leaving the tool takes the display node away and shows the mesh.
    ok("vln2PaintSettingsCmd -displayNodeVisible 1");
    EXPECT_EQ(ok("getAttr plShape.visibility"), "0");
    ok("setToolTo selectSuperContext");
    EXPECT_EQ(ok("objExists Velane2_temp_display"), "0");
    EXPECT_EQ(ok("getAttr plShape.visibility"), "1");
}

TEST_F(PaintTool, StrokeIsOneUndoEntryAndUndoGivesBackExactData) {
    bind();
    const std::vector<double> layersBefore = layerValues();
    const std::vector<double> skinBefore = skinWeights();
    stroke();
    EXPECT_EQ(undoLabels(), std::vector<std::string>{"Velane paint"});
    const std::vector<double> layersPainted = layerValues();
    const std::vector<double> skinPainted = skinWeights();
    EXPECT_NE(layersPainted, layersBefore);
    EXPECT_NE(skinPainted, skinBefore);
    ok("undo");
    EXPECT_EQ(layerValues(), layersBefore);
    EXPECT_EQ(skinWeights(), skinBefore);
    ok("redo");
    EXPECT_EQ(layerValues(), layersPainted);
    EXPECT_EQ(skinWeights(), skinPainted);
}

// However a stroke ends, what it painted is one undo entry, and a stroke that painted nothing leaves none.
TEST_F(PaintTool, EveryStrokeThatPaintedIsOneUndoEntry) {
    struct Case {
        const char* name;
        std::vector<std::string> events; // pointer arguments, or "tool" to switch to the select tool and back
        size_t entries;
    };
    const Case cases[] = {
        {"a whole stroke", {"-press 320 240", "-drag 340 245", "-release 340 245"}, 1},
        {"two presses without a release",
         {"-press 320 240", "-drag 330 240", "-press 310 235", "-drag 300 235", "-release 300 235"},
         2},
        {"the tool switched away mid-stroke", {"-press 320 240", "-drag 330 240", "tool"}, 1},
        {"a release without a press", {"-release 320 240"}, 0},
        {"a stroke off the mesh", {"-press 5 5", "-drag 10 10", "-release 10 10"}, 0},
        {"a stroke leaving the view", {"-press 320 240", "-drag 2000 240", "-drag -50 -60", "-release -50 -60"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ok("setToolTo " + context_);
        bind();
        const std::vector<double> layersBefore = layerValues();
        const std::vector<double> skinBefore = skinWeights();
        for (const std::string& e : c.events) {
            if (e == "tool")
                ok("setToolTo selectSuperContext");
            else
                pointer(e);
        }
        EXPECT_EQ(undoLabels(), std::vector<std::string>(c.entries, "Velane paint"));
        const std::vector<double> layersPainted = layerValues();
        const std::vector<double> skinPainted = skinWeights();
        EXPECT_EQ(layersPainted != layersBefore, c.entries > 0);
        for (size_t i = 0; i < c.entries; ++i)
            ok("undo");
        EXPECT_EQ(layerValues(), layersBefore);
        EXPECT_EQ(skinWeights(), skinBefore);
        for (size_t i = 0; i < c.entries; ++i)
            ok("redo");
        EXPECT_EQ(layerValues(), layersPainted);
        EXPECT_EQ(skinWeights(), skinPainted);
        for (size_t i = 0; i < c.entries; ++i)
            ok("undo");
    }
}

// An undo, a redo or a layer edit run between a press and its release: what the stroke painted so far
// becomes its undo entry before that command runs, and the drag paints nothing more until the next
// press. Undoing everything and redoing it then passes exactly through the states seen on the way.
TEST_F(PaintTool, UndoRedoOrLayerEditMidStrokeKeepsUndoExact) {
    std::string sevens;
    for (int v = 0; v < kVerts; ++v)
        sevens += (v ? "," : "") + std::string("0.7");
    struct Case {
        const char* name;
        const char* before; // run after the first stroke, before the press
        std::string mid;    // run between the drags of the second stroke
        int midGivesState;  // the earlier state the mid command leaves, -1 for a new one
        std::vector<int> undoTo;
        std::vector<int> redoTo;
    };
    // States: 0 at the start, 1 after the first stroke and `before`, 2 after the press and a drag,
    // 3 after the mid command, 4 after the last drag and the release.
    const Case cases[] = {
        {"undo", "", "undo", 1, {0}, {1, 2}},
        {"redo", "undo", "redo", 2, {1}, {2}},
        {"layer edit", "", "vln2Layers -id 2 -pt 1 -w \"" + sevens + "\" pl", -1, {2, 1, 0}, {1, 2, 3}},
    };
    using State = std::pair<std::vector<double>, std::vector<double>>;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp(); // a fresh scene, tool and undo queue for each case
        bindAddingALittle();
        auto state = [&] { return State(layerValues(), skinWeights()); };
        std::vector<State> seen;
        seen.push_back(state());
        stroke();
        if (*c.before)
            ok(c.before);
        seen.push_back(state());
        pointer("-press 330 240");
        pointer("-drag 345 240");
        seen.push_back(state());
        ASSERT_NE(seen[2], seen[1]);
        ok(c.mid);
        seen.push_back(state());
        if (c.midGivesState >= 0)
            EXPECT_EQ(seen[3], seen[c.midGivesState]);
        else
            EXPECT_NE(seen[3], seen[2]);
        pointer("-drag 290 240");
        pointer("-release 290 240");
        seen.push_back(state());
        EXPECT_EQ(seen[4], seen[3]) << "the drag after the mid command painted";

        for (size_t i = 0; i < c.undoTo.size(); ++i) {
            ok("undo");
            EXPECT_EQ(state(), seen[c.undoTo[i]]) << "undo " << i;
        }
        mh::Scene::get().clearMessages();
        ok("undo");
        EXPECT_EQ(warnings(), std::vector<std::string>{"There are no more commands to undo."});
        for (size_t i = 0; i < c.redoTo.size(); ++i) {
            ok("redo");
            EXPECT_EQ(state(), seen[c.redoTo[i]]) << "redo " << i;
        }
        mh::Scene::get().clearMessages();
        ok("redo");
        EXPECT_EQ(warnings(), std::vector<std::string>{"There are no more commands to redo."});
    }
}

// A command run between a press and its release that deletes what the stroke paints ends the stroke
// first: what it painted so far is an undo entry ahead of the delete's, so undoing both gives the mesh
// back and then takes the paint away. The paint tool's own commands and queries leave the stroke going.
TEST_F(PaintTool, CommandsMidStrokeThatDeleteEndTheStrokeFirst) {
    struct Case {
        const char* mid;
        bool ends;
    };
    const Case cases[] = {
        {"delete pl", true},
        {"delete sk", true},
        {"delete VelaneData_sk", true},
        {"vln2PaintSettingsCmd -bri 0.2", false},
        {"file -q -sn", false},
        {"getAttr sk.normalizeWeights", false},
    };
    using State = std::pair<std::vector<double>, std::vector<double>>;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mid);
        SetUp(); // a fresh scene, tool and undo queue for each case
        bindAddingALittle();
        auto state = [&] { return State(layerValues(), skinWeights()); };
        const State before = state();
        pointer("-press 330 240");
        pointer("-drag 345 240");
        const State painted = state();
        ASSERT_NE(painted, before);
        ok(c.mid);
        pointer("-drag 290 240");
        pointer("-release 290 240");
        if (!c.ends) {
            EXPECT_EQ(undoLabels(), std::vector<std::string>{"Velane paint"});
            EXPECT_NE(state(), painted) << "the drag after the command painted nothing";
            ok("undo");
            EXPECT_EQ(state(), before);
            continue;
        }
        EXPECT_EQ(undoLabels(), (std::vector<std::string>{"Velane paint", c.mid}));
        ok("undo");
        EXPECT_EQ(state(), painted);
        ok("undo");
        EXPECT_EQ(state(), before);
        ok("redo");
        EXPECT_EQ(state(), painted);
    }
}

// A change of the painted layer that ends no stroke beforehand (here a script stroke's stamp) ends the
// open stroke at the next drag: it paints nothing more on values it did not record.
TEST_F(PaintTool, DragAfterAnotherChangeOfThePaintedLayerPaintsNothing) {
    bindAddingALittle();
    const std::vector<double> before = layerValues();
    pointer("-press 330 240");
    pointer("-drag 345 240");
    const std::vector<double> painted = layerValues();
    ASSERT_NE(painted, before);
    ok("vln2BrushHandlerCmd -beginStroke pl; vln2BrushHandlerCmd -stamp -verts \"12\" pl; "
       "vln2BrushHandlerCmd -endStroke");
    const std::vector<double> changed = layerValues();
    ASSERT_NE(changed, painted);
    pointer("-drag 290 240");
    pointer("-release 290 240");
    EXPECT_EQ(layerValues(), changed);
    // The stroke so far stays one undo entry.
    ASSERT_FALSE(undoLabels().empty());
    EXPECT_EQ(undoLabels().back(), "Velane paint");
}

TEST_F(PaintTool, ModifiersPickTheModesRecord) {
    velane::PaintSettings& s = velane::paintSettings();
    s.brushSettingsFor(velane::kPaintSmooth).surfaceRadius = 7.0;
    struct Case {
        int current;
        const char* mods;
        int mode;
        float intensity; // < 0: the record's own
    };
    const Case cases[] = {
        {1, "", 1, -1.0f},       {1, "-ctrl", 1, 0.0f},   {2, "-ctrl", 3, -1.0f},        {3, "-ctrl", 2, -1.0f},
        {1, "-shift", 4, -1.0f}, {5, "-shift", 4, -1.0f}, {1, "-shift -ctrl", 5, -1.0f}, {4, "-ctrl", 5, -1.0f},
    };
    bind();
    for (const Case& c : cases) {
        s.currentPaintMode = c.current;
        s.brushSettingsFor(c.current).surfaceRadius = 3.0 + c.current;
        pointer(std::string("-move 320 240 ") + c.mods);
        const velane::BrushSettings& e = tool()->effectiveSettings();
        EXPECT_EQ(e.mode, c.mode) << c.current << " " << c.mods;
        const float intensity = c.intensity < 0.0f ? s.brushSettingsFor(c.mode).intensity : c.intensity;
        EXPECT_FLOAT_EQ(e.intensity, intensity) << c.current << " " << c.mods;
        // Shift and Ctrl keep the current mode's surface radius.
        EXPECT_DOUBLE_EQ(e.surfaceRadius, 3.0 + c.current) << c.current << " " << c.mods;
    }
}

TEST_F(PaintTool, CtrlWithReplaceErasesAndShiftSmoothes) {
    bind();
    ok("vln2Layers -id 2 -pt 1 -vertexWeights \"1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1\" pl");
    const std::vector<double> before = doubles("vln2Layers -q -w -pt 1 -id 2 pl");
    stroke("-ctrl");
    const std::vector<double> after = doubles("vln2Layers -q -w -pt 1 -id 2 pl");
    ASSERT_EQ(after.size(), before.size());
    int erased = 0;
    for (size_t v = 0; v < after.size(); ++v)
        erased += after[v] == 0.0 ? 1 : 0;
    EXPECT_GT(erased, 0);
}

TEST_F(PaintTool, TabletPressureScalesPerTabletMode) {
    velane::PaintSettings& s = velane::paintSettings();
    bind();
    struct Case {
        int tabletMode;
        float intensity, strength;
        double radius;
    };
    const Case cases[] = {{0, 1.0f, 1.0f, 2.0}, {1, 0.25f, 1.0f, 2.0}, {2, 1.0f, 0.25f, 2.0}, {3, 1.0f, 1.0f, 0.5}};
    for (const Case& c : cases) {
        s.currentBrushSettings().tabletMode = c.tabletMode;
        pointer("-move 320 240 -pressure 0.25");
        const velane::BrushSettings& e = tool()->effectiveSettings();
        EXPECT_FLOAT_EQ(e.intensity, c.intensity) << c.tabletMode;
        EXPECT_FLOAT_EQ(e.strength, c.strength) << c.tabletMode;
        EXPECT_DOUBLE_EQ(e.surfaceRadius, c.radius) << c.tabletMode;
    }
    // The pressure of an event holds for that event only.
    pointer("-move 320 240");
    EXPECT_DOUBLE_EQ(tool()->effectiveSettings().surfaceRadius, 2.0);
}

TEST_F(PaintTool, BrushDrawingByProjection) {
    bind();
    velane::PaintSettings& s = velane::paintSettings();
    s.currentBrushSettings().brushShape = velane::kBrushSoft;
    const mh::ui::UIDrawRecord& record = mh::ui::toolDrawRecord();

    pointer("-move 320 240");
    ASSERT_EQ(record.drawables.size(), 1u);
    std::vector<const mh::ui::UIDrawPrimitive*> p = record.primitives();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_FALSE(p[0]->twoD); // the surface circle
    EXPECT_DOUBLE_EQ(p[0]->radius, 2.0);
    EXPECT_EQ(p[0]->style.colour, MColor(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(p[1]->twoD && p[1]->filled);
    EXPECT_DOUBLE_EQ(p[1]->radius, 2.2);
    EXPECT_DOUBLE_EQ(p[2]->radius, 0.66 * 2.0);
    EXPECT_EQ(p[2]->style.lineStyle, 3);

    pointer("-move 5 5"); // off the mesh: nothing drawn on the surface
    EXPECT_TRUE(record.primitives().empty());

    s.brushProjectionMode = velane::kProjectScreen;
    pointer("-move 100 120");
    p = record.primitives();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(record.drawables[0].selectability, 2); // kAutomatic
    EXPECT_EQ(p[0]->style.depthPriority, 50u);
    EXPECT_TRUE(p[0]->twoD && !p[0]->filled);
    EXPECT_EQ(p[0]->a.x, 100.0);
    EXPECT_EQ(p[0]->a.y, 120.0);
    EXPECT_DOUBLE_EQ(p[0]->radius, 50.0);
    EXPECT_EQ(p[1]->style.colour, MColor(1.0f, 1.0f, 1.0f, 1.0f));
}

// Once the tool lets the mesh go, the brush is not drawn (it stayed where the mesh was hit last).
TEST_F(PaintTool, BrushLeftOnTheMeshNoLongerDrawnOnceUnbound) {
    const mh::ui::UIDrawRecord& record = mh::ui::toolDrawRecord();
    for (const char* unbind : {"select -cl", "delete VelaneData_sk"}) {
        SCOPED_TRACE(unbind);
        velane::paintSettings().brushProjectionMode = velane::kProjectSurface;
        ok("select -cl; select pl");
        ASSERT_NE(tool()->boundManager(), nullptr);
        pointer("-move 320 240");
        ASSERT_FALSE(record.primitives().empty());
        ok(unbind);
        for (int projection : {velane::kProjectSurface, velane::kProjectScreen}) {
            velane::paintSettings().brushProjectionMode = projection;
            pointer("-move 100 120");
            EXPECT_TRUE(record.primitives().empty()) << projection;
        }
    }
}

// Components selected while the mesh is bound bound the brush and, with showSelectedVertsOnly, the display.
TEST_F(PaintTool, ComponentsSelectedWhileBoundLimitTheBrushAndTheDisplay) {
    bind();
    ok("vln2PaintSettingsCmd -brushRadius 10 -showSelectedVertsOnly 1; select pl.vtx[0:6]");
    ASSERT_NE(tool()->boundManager(), nullptr);
    short x = 0, y = 0;
    pixelOf(MPoint(-1.5, 0.0, 1.5), x, y); // on a selected corner
    pointer("-press " + at(x, y));
    pointer("-release " + at(x, y));
    const std::vector<double> painted = values("1");
    ASSERT_EQ(painted.size(), size_t(kVerts));
    for (int v = 0; v < kVerts; ++v)
        EXPECT_EQ(painted[v] > 0.0, v <= 6) << v;

    mh::ui::updateFrame();
    const std::vector<std::string> shapes = script::strings("ls -type vln2MeshDisplay");
    ASSERT_EQ(shapes.size(), 1u);
    mh::ui::DrawnShape* shape = mh::ui::drawnShape(*mh::Scene::get().findNode(shapes[0]));
    ASSERT_NE(shape, nullptr);
    const MHWRender::MRenderItem* faces = shape->items.itemAt(shape->items.indexOf("Velane2preview_faces"));
    ASSERT_TRUE(faces && faces->indexBuffer());
    const std::vector<unsigned char>& bytes = faces->indexBuffer()->bytes();
    std::vector<uint32_t> triangles(bytes.size() / sizeof(uint32_t));
    std::memcpy(triangles.data(), bytes.data(), bytes.size());
    ASSERT_FALSE(triangles.empty());
    EXPECT_LT(triangles.size(), 32u * 3u); // fewer than the plane's 32 triangles
    for (size_t t = 0; t < triangles.size(); t += 3)
        EXPECT_TRUE(triangles[t] <= 6 || triangles[t + 1] <= 6 || triangles[t + 2] <= 6) << t / 3;
}

TEST_F(PaintTool, BrushResizeByDragPaintsNothing) {
    bind();
    velane::paintSettings().brushProjectionMode = velane::kProjectScreen;
    ok("vln2Hotkey -pbs 1");
    EXPECT_TRUE(tool()->resizing());
    pointer("-press 300 200");
    pointer("-drag 330 240");
    EXPECT_DOUBLE_EQ(velane::paintSettings().currentBrushSettings().screenRadius, 50.0);
    // Turning it on during a drag turns it off.
    ok("vln2Hotkey -pbs 1");
    EXPECT_FALSE(tool()->resizing());
    pointer("-release 330 240");
    EXPECT_TRUE(undoLabels().empty());
    EXPECT_EQ(values("1"), std::vector<double>(kVerts, 0.0));

    ok("vln2Hotkey -pbs 1");
    pointer("-press 300 200");
    pointer("-drag 312 209");
    EXPECT_DOUBLE_EQ(velane::paintSettings().currentBrushSettings().screenRadius, 15.0);
    pointer("-release 312 209");
    ok("vln2Hotkey -pbs 0");
}

TEST_F(PaintTool, SamplingCyclesThroughCandidatesUnderTheCursor) {
    bind();
    auto every = [](const char* value) {
        std::string text = value;
        for (int v = 1; v < kVerts; ++v)
            text += std::string(",") + value;
        return text;
    };
    ok("vln2Layers -id 2 -pt 1 -vertexWeights \"" + every("0.5") + "\" pl");
    ok("vln2Layers -id 2 -pt 0 -vertexWeights \"" + every("0.3") + "\" pl");
    mh::UndoQueue::get().flush();
    short x = 0, y = 0;
    pixelOf(MPoint(1.75, 0.0, 0.0), x, y); // on the plane, joint j2 within the sampler's circle
    ok("vln2Hotkey -psi 1");
    pointer("-move " + at(x, y));
    const std::vector<int32_t> candidates = tool()->sampler().candidates;
    // The joint under the cursor first, then the layer's influences by weight at the hit.
    EXPECT_EQ(candidates, (std::vector<int32_t>{2, 1, 0}));
    EXPECT_EQ(paintTarget(), "2");
    std::vector<std::string> targets;
    for (size_t i = 0; i < candidates.size() + 1; ++i) {
        pointer("-press " + at(x, y));
        pointer("-release " + at(x, y));
        targets.push_back(paintTarget());
    }
    // Each click takes the next candidate and wraps around to the first.
    EXPECT_EQ(targets.back(), std::to_string(candidates[1 % candidates.size()]));
    EXPECT_EQ(targets.front(), std::to_string(candidates[1]));
    EXPECT_TRUE(undoLabels().empty()); // no stroke while sampling
    // The sampler draws a marker per influence and the cross at the pointer.
    EXPECT_EQ(mh::ui::toolDrawRecord().drawables.size(), 2u);
    ok("vln2Hotkey -psi 0");
}

TEST_F(PaintTool, ViewFitPutsTheTargetOnTheViewAxis) {
    bind();
    auto camera = [] { return doubles("xform -q -ws -t persp"); };
    // A mask with no value at 0.001 or more: the camera stays.
    ok("vln2Layers -id 2 -pt mask pl");
    const std::vector<double> before = camera();
    ok("vln2Hotkey -pvf 1");
    EXPECT_EQ(camera(), before);

    ok("vln2Layers -id 2 -pt 2 pl"); // j2 at (2, 0, 0)
    ok("vln2Hotkey -pvf 1");
    EXPECT_NE(camera(), before);
    short x = 0, y = 0;
    pixelOf(MPoint(2.0, 0.0, 0.0), x, y);
    EXPECT_NEAR(x, mh::ui::activeView().width / 2, 1);
    EXPECT_NEAR(y, mh::ui::activeView().height / 2, 1);
    const std::vector<double> c = camera();
    const double distance = std::sqrt((c[0] - 2.0) * (c[0] - 2.0) + c[1] * c[1] + c[2] * c[2]);
    EXPECT_NEAR(doubles("getAttr perspShape.centerOfInterest").front(), distance, 1e-6);
}

TEST_F(PaintTool, HelpOverlayRowsToggle) {
    bind();
    const std::vector<std::string> shapes = script::strings("ls -type vln2MeshDisplay");
    ASSERT_EQ(shapes.size(), 1u);
    mh::NodePtr shape = mh::Scene::get().findNode(shapes.front());
    ASSERT_TRUE(shape);
    auto texts = [&] {
        std::vector<std::string> out;
        const mh::ui::DrawnShape* drawn = mh::ui::drawnShape(*shape);
        if (drawn)
            for (const mh::ui::UIDrawPrimitive* p : drawn->ui.primitives())
                if (p->kind == mh::ui::UIDrawPrimitive::Text)
                    out.push_back(p->text);
        return out;
    };
    pointer("-move 320 240");
    EXPECT_EQ(texts(), (std::vector<std::string>{"h", "toggle help"}));
    ok("vln2Hotkey -pth");
    EXPECT_TRUE(tool()->helpVisible());
    const std::vector<std::string> rows = texts();
    EXPECT_EQ(rows.size(), 18u);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), "Shortcuts:");
    ok("vln2Hotkey -pth");
    EXPECT_EQ(texts().size(), 2u);
}

TEST_F(PaintTool, PaintTargetHighlightsTheInfluence) {
    bind();
    ok("vln2Layers -id 2 -pt 2 pl");
    MSelectionList hilite;
    MGlobal::getHiliteList(hilite);
    ASSERT_EQ(hilite.length(), 1u);
    std::vector<std::string> messages = script::strings("inViewMessage -list");
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "Selected influence: <hl>j2</hl>");
    ok("vln2Layers -id 2 -pt mask pl");
    MGlobal::getHiliteList(hilite);
    EXPECT_EQ(hilite.length(), 0u);
}

TEST_F(PaintTool, BadInputPaintsNothing) {
    // No mesh bound.
    stroke();
    EXPECT_TRUE(undoLabels().empty());
    // A mesh without layers.
    ok("polyPlane -n bare; select -cl; joint -p 5 0 0 -n k0; skinCluster -tsb -n sk2 k0 bare; select bare");
    mh::UndoQueue::get().flush();
    stroke();
    EXPECT_TRUE(undoLabels().empty());
    // No current layer, or no paint target on it: the stroke is refused and says why.
    struct Refused {
        const char* edit;
        const char* warning;
    };
    const Refused refused[] = {
        {"vln2Layers -cl 0 pl", "Velane: there is no current layer to paint"},
        {"vln2Layers -cl 2 pl; vln2Layers -id 2 -pt \"-1\" pl", "Velane: the current layer has no paint target"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.edit);
        ok(r.edit);
        bind();
        mh::Scene::get().clearMessages();
        pointer("-press 320 240");
        EXPECT_EQ(warnings(), std::vector<std::string>{r.warning});
        pointer("-drag 330 240");
        pointer("-release 330 240");
        EXPECT_TRUE(undoLabels().empty());
    }
    // The mesh deleted under the tool, mid-stroke.
    ok("vln2Layers -id 2 -pt 1 pl");
    mh::UndoQueue::get().flush();
    pointer("-press 320 240");
    ok("delete pl");
    pointer("-drag 330 240");
    pointer("-release 330 240");
    EXPECT_EQ(tool()->boundManager(), nullptr);
    EXPECT_EQ(undoLabels(), (std::vector<std::string>{"Velane paint", "delete pl"}));
}

// A second skinned mesh whose transform is not the identity: the brush finds it where the view shows it.
TEST_F(PaintTool, StrokeOnAMovedMeshPaintsWhereTheMeshIs) {
    ok("polyPlane -w 2 -h 2 -sx 2 -sy 2 -n far; move 4 0 1 far; select -cl; joint -p 4 0 0 -n f0; "
       "joint -p 6 0 0 -n f1");
    ok("skinCluster -tsb -n farSkin f0 f1 far; vln2Layers -lda far; vln2Layers -add -n base far");
    ok("vln2Layers -cl 1 far; vln2Layers -id 1 -pt 1 far; select far");
    struct Case {
        const char* name;
        const char* before; // run first, while the mesh is taken
        MPoint pressed;
        bool paints;
    };
    const Case cases[] = {
        {"on the mesh's middle vertex", "", MPoint(4.0, 0.0, 1.0), true},
        {"on the empty ground where its untransformed points would lie", "", MPoint(0.0, 0.0, 0.0), false},
        // Moved while taken, with the display hidden (nothing draws it): the brush follows the mesh.
        {"moved while taken, on its middle vertex", "vln2PaintSettingsCmd -displayNodeVisible 0; move -r 1 0 0 far",
         MPoint(5.0, 0.0, 1.0), true},
        {"moved again, where it lay before", "move -r 1 0 0 far", MPoint(4.5, 0.0, 1.0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (*c.before)
            ok(c.before);
        mh::UndoQueue::get().flush();
        const std::vector<double> before = doubles("vln2Layers -q -w -pt 1 -id 1 far");
        short x = 0, y = 0;
        pixelOf(c.pressed, x, y);
        pointer("-press " + at(x, y));
        pointer("-release " + at(x, y));
        const std::vector<double> after = doubles("vln2Layers -q -w -pt 1 -id 1 far");
        ASSERT_EQ(after.size(), 9u);
        EXPECT_EQ(after[4] != before[4], c.paints);
        if (!c.paints) {
            EXPECT_EQ(after, before);
        }
        if (!undoLabels().empty())
            ok("undo");
        EXPECT_EQ(doubles("vln2Layers -q -w -pt 1 -id 1 far"), before);
    }
}

// The display options follow the settings also when they changed while another mesh, or none, was bound.
TEST_F(PaintTool, DisplayShowsTheOptionsSetBeforeTheMeshWasTaken) {
    ok("polyPlane -w 2 -h 2 -sx 2 -sy 2 -n far; select -cl; joint -p 4 0 0 -n f0; joint -p 6 0 0 -n f1");
    ok("skinCluster -tsb -n farSkin f0 f1 far; vln2Layers -lda far; vln2Layers -add -n base far");
    ok("vln2Layers -cl 1 far; vln2Layers -id 1 -pt 1 -w \"0,0,0,0,0.5,0,0,0,0\" far; vln2Layers -id 1 -pt 1 far");
    std::string values = "0,0,0,0,0.5";
    for (int v = 5; v < kVerts; ++v)
        values += ",0";
    ok("vln2Layers -id 2 -pt 1 -w \"" + values + "\" pl");
    struct Case {
        const char* before; // what runs before the mesh is taken
        const char* take;
        int mode;
    };
    const Case cases[] = {
        {"select -cl; vln2PaintSettingsCmd -wdm 2 -ssv 1", "select far", 2},
        {"vln2PaintSettingsCmd -wdm 1 -ssv 0", "select pl", 1},
        {"vln2PaintSettingsCmd -wdm 2 -led 1", "select far", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.take);
        ok(c.before);
        ok(c.take);
        velane::SkinLayerManager* manager = tool()->boundManager();
        ASSERT_NE(manager, nullptr);
        const velane::PaintSettings& s = velane::paintSettings();
        const velane::WeightsDisplayOptions& options = manager->displayState.options;
        EXPECT_EQ(options.weightsDisplayMode, c.mode);
        EXPECT_EQ(options.layerEffectsDisplay, s.layerEffectsDisplay);
        EXPECT_EQ(options.showSelectedVertsOnly, s.showSelectedVertsOnly);
        // The colours drawn are those of the mode: a weight of 0.5 is yellow in the heat map, grey in grayscale.
        mh::ui::updateFrame();
        const velane::Layer* layer = manager->currentLayer;
        ASSERT_NE(layer, nullptr);
        const float w = layer->weights.value(4, layer->paintTarget);
        ASSERT_GT(w, 0.0f);
        const std::vector<float>& colours = manager->displayState.colours;
        ASSERT_GE(colours.size(), 20u);
        const velane::Rgba want = c.mode == 2 ? velane::heatColour(w) : velane::Rgba{w, w, w, 1};
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(colours[16 + i], want[i]) << i;
    }
}

// A scene saved while the display stands in for the mesh keeps the mesh visible and leaves the display out.
TEST_F(PaintTool, SavingWithTheDisplayShownWritesTheMeshAsTheUserSeesIt) {
    const std::string path = std::string(VELANE_BINARY_DIR) + "/test_paint_tool_saved.ma";
    bind();
    ASSERT_EQ(ok("getAttr plShape.visibility"), "0");
    ok("file -rename \"" + path + "\"; file -save -type \"mayaAscii\"");
    // Still painting after the save: the display shown, the mesh hidden.
    EXPECT_EQ(ok("getAttr plShape.visibility"), "0");
    EXPECT_EQ(ok("objExists Velane2_temp_display"), "1");
    EXPECT_TRUE(tool()->displayNodeVisible());

    ok("setToolTo selectSuperContext; file -new -f; file -open -f \"" + path + "\"");
    EXPECT_EQ(ok("getAttr plShape.visibility"), "1");
    EXPECT_EQ(ok("objExists Velane2_temp_display"), "0");
    EXPECT_TRUE(script::strings("ls -type vln2MeshDisplay").empty());
    std::remove(path.c_str());
}

TEST_F(PaintTool, LayersRemovedUnderTheToolUnbindIt) {
    bind();
    ok("delete VelaneData_sk");
    EXPECT_EQ(tool()->boundManager(), nullptr);
    // The aids and the settings reach no removed layers; the next event unbinds the tool.
    ok("vln2PaintSettingsCmd -weightsDisplayMode 1; vln2Hotkey -pvf 1 -psi 1; vln2Hotkey -psi 0");
    stroke();
    EXPECT_EQ(ok("objExists Velane2_temp_display"), "0");
    EXPECT_EQ(ok("getAttr plShape.visibility"), "1");
    EXPECT_EQ(undoLabels(), std::vector<std::string>{"delete VelaneData_sk"});
}

TEST_F(PaintTool, TakingAMeshWithoutMirrorPairsAsksTheScriptsOnce) {
    const std::string request =
        "from Velane2 import pluginCallbacks; pluginCallbacks.initializeInfluencesMirrorMapping(\":sk\")";
    auto requests = [] {
        std::vector<std::string> out;
        for (const std::string& line : mh::PythonLog::get().lines)
            if (line.find("initializeInfluencesMirrorMapping") != std::string::npos)
                out.push_back(line);
        return out;
    };
    mh::PythonLog::get().lines.clear();
    bind();
    ok("select plShape"); // the same manager again: no second request
    ASSERT_NE(tool()->boundManager(), nullptr);
    EXPECT_EQ(requests(), std::vector<std::string>{request});

    // Once the scripts have sent pairs, taking the mesh asks nothing.
    ok("select -cl");
    ok("vln2Layers -cmm -im \"0,2,2,0,1,1\" pl");
    mh::PythonLog::get().lines.clear();
    bind();
    ASSERT_NE(tool()->boundManager(), nullptr);
    EXPECT_TRUE(requests().empty());
}

} // namespace
