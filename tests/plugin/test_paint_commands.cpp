// vln2PaintSettingsCmd and vln2BrushHandlerCmd driven by MEL in-process. The entry points are linked in,
// so the paint settings the commands edit are the ones this test reads.
#include "paint/brush_handler_cmd.h"
#include "paint/core/paint_settings.h"

#include "linked_plugin_test.h"

#include "plugin/plugins.h"

#include <cstdio>
#include <sstream>

namespace {

// Drives the paint settings command and the brush handler command through MEL in this process,
// then checks the results against the paint settings object, the layer weights and the skinCluster
// weights. SetUp builds a fresh scene for every test: a plane skinned to three joints with layer 2
// current, any open stroke ended and the undo queue flushed, so an undo in a test reaches only
// that test's own commands. state() records the whole scene, so strokes, undo and redo are checked
// by comparing these records. With -sx 4 -sy 4 the plane has 5 x 5 = 25 vertices.
const int kVerts = 25; // a 4 x 4 plane, 1 unit between vertices

script::Run mel(const std::string& text) { return script::melShowingErrors(text); }
std::string ok(const std::string& cmd) { return script::okShowingErrors(cmd); }

// Returns the first double the command gave, else its first int, else -1, so int and float queries
// compare alike; no expected value below is -1.
double number(const std::string& cmd) {
    script::Run r = mel(cmd);
    EXPECT_TRUE(r.ok) << cmd << ": " << r.error;
    return r.result.doubles.empty() ? (r.result.ints.empty() ? -1.0 : r.result.ints.front()) : r.result.doubles.front();
}

// Every layer's values per paint target and the skinCluster's weights.
struct State {
    // For layers 1 and 2 and each target, a -1 marker then that target's values, so where one
    // target ends and the next begins is part of the comparison.
    std::vector<double> layerValues;
    // Each vertex's joint weights in vertex order, joined end to end.
    std::vector<double> skin;
    // Exact element-by-element equality with no tolerance, so an undo must restore bit-identical
    // values.
    bool operator==(const State& o) const { return layerValues == o.layerValues && skin == o.skin; }
};

class PaintCommands : public LinkedPluginTest {
protected:
    void SetUp() override {
        // The paint settings are one shared object inside the linked plugin; resetting them keeps
        // one test's settings out of the next.
        velane::paintSettings() = velane::PaintSettings();
        ok("file -new -f");
        ok("polyPlane -w 4 -h 4 -sx 4 -sy 4 -n pl");
        script::skinWithBaseAndTop("pl", "joint -p -2 0 0 -n j0; joint -p 0 0 0 -n j1; joint -p 2 0 0 -n j2",
                                   "j0 j1 j2", 3);
        // Makes layer 2 current, which is the layer the stroke tests paint.
        ok("vln2Layers -cl 2 pl");
        // Ends any stroke an earlier test left open, so that stroke cannot take stamps in this
        // scene.
        ok("vln2BrushHandlerCmd -endStroke");
        // Flushing here means an undo in a test cannot undo the scene set-up.
        mh::UndoQueue::get().flush();
    }

    State state() {
        State s;
        // Targets 0 to 2 are the three joints' columns; mask and dq are the layer's extra
        // channels.
        for (const char* id : {"1", "2"})
            for (const char* target : {"0", "1", "2", "mask", "dq"}) {
                script::Run r = mel(std::string("vln2Layers -q -w -pt ") + target + " -id " + id + " pl");
                EXPECT_TRUE(r.ok) << r.error;
                s.layerValues.push_back(-1.0); // separator
                std::vector<double> values = r.result.doubles;
                // A missing joint column is padded with 25 zeros, so it compares equal to an
                // all-zero column, while a missing mask or dq stays empty and so differs from one
                // that exists.
                if (values.empty() && target[0] != 'm' && target[0] != 'd')
                    values.assign(kVerts, 0.0); // a column not made yet reads as zeros
                s.layerValues.insert(s.layerValues.end(), values.begin(), values.end());
            }
        // One skinPercent query per vertex, 25 in all.
        for (int v = 0; v < kVerts; ++v) {
            script::Run r = mel("skinPercent -q -v sk pl.vtx[" + std::to_string(v) + "]");
            EXPECT_TRUE(r.ok) << r.error;
            s.skin.insert(s.skin.end(), r.result.doubles.begin(), r.result.doubles.end());
        }
        return s;
    }
};

TEST_F(PaintCommands, SettingsQueriesFollowProcessingOrderAndModes) {
    struct Case {
        const char* set; // run first (may be empty)
        const char* query;
        double expected;
    };
    // The radius is kept per projection mode (2 for surface, 50 for screen), and the intensity is
    // kept per paint mode; without -paintMode, a flag edits and reads the current mode's record. A
    // 0 for -brushIterations reads back as 1.
    const Case cases[] = {
        {"", "-q -brushRadius", 2.0},
        {"-brushProjectionMode 1", "-q -brushRadius", 50.0},
        // -brushProjectionMode is processed before -brushRadius although declared after it.
        {"-brushRadius 30 -brushProjectionMode 1", "-q -brushRadius", 30.0},
        {"-brushProjectionMode 1 -brushRadius 30; vln2PaintSettingsCmd -brushProjectionMode 0", "-q -brushRadius", 2.0},
        {"", "-q -brushIntensity", 1.0},
        {"-currentPaintMode 2", "-q -brushIntensity", 0.1f},
        // -currentPaintMode is processed before the record flags: the new mode's record is edited.
        {"-brushIntensity 0.5 -currentPaintMode 3", "-q -brushIntensity", 0.5},
        {"-paintMode 4 -brushIntensity 0.5", "-q -brushIntensity", 1.0},
        {"-paintMode 4 -brushIntensity 0.5", "-q -paintMode 4 -brushIntensity", 0.5},
        {"-brushIterations 0", "-q -brushIterations", 1.0},
        {"-brushIterations 3", "-q -brushIterations", 3.0},
        {"-influencesLimit 4 -brushShape 2", "-q -influencesLimit", 4.0},
        {"-influencesLimit 4 -brushShape 2", "-q -brushShape", 2.0},
        {"-fixedInfluencesPerVertex 1", "-q -fixedInfluencesPerVertex", 1.0},
        {"-interactiveMirror 1 -showSelectedVertsOnly 1", "-q -showSelectedVertsOnly", 1.0},
    };
    // Resetting before each case keeps the cases independent of one another.
    for (const Case& c : cases) {
        velane::paintSettings() = velane::PaintSettings();
        if (*c.set)
            ok(std::string("vln2PaintSettingsCmd ") + c.set);
        // The mode 2 intensity is compared against 0.1f widened to double, so a float read back
        // matches exactly.
        EXPECT_DOUBLE_EQ(number(std::string("vln2PaintSettingsCmd ") + c.query), c.expected)
            << c.set << " then " << c.query;
    }
}

TEST_F(PaintCommands, ListenersHearChangesOnceAndIterationsAlways) {
    int heard = 0;
    // The listener counts notifications on the shared settings object.
    velane::paintSettings().addSettingsChangedListener([&heard] { ++heard; });
    // Two changed flags in one command give one notification, not two.
    ok("vln2PaintSettingsCmd -brushIntensity 0.5 -brushShape 2");
    EXPECT_EQ(heard, 1);
    ok("vln2PaintSettingsCmd -brushIntensity 0.5"); // unchanged: nothing to hear
    EXPECT_EQ(heard, 1);
    ok("vln2PaintSettingsCmd -brushIterations 1"); // unchanged, still heard
    EXPECT_EQ(heard, 2);
    // Queries never notify.
    ok("vln2PaintSettingsCmd -q -brushIntensity");
    EXPECT_EQ(heard, 2);
}

TEST_F(PaintCommands, OutOfRangeValuesAreRefusedAndChangeNothing) {
    struct Case {
        const char* flags;
        const char* message;
    };
    const Case cases[] = {
        {"-brushRadius -1", "must be zero or more"},
        {"-brushIntensity -0.5", "must be zero or more"},
        {"-brushShape 2 -brushRadius -3", "must be zero or more"},
        // A 32-bit intensity would become infinite and paint NaN weights.
        {"-brushShape 2 -brushIntensity 1e40", "-brushIntensity is too large"},
        {"-brushIntensity 0.5 -brushProjectionMode 1 -brushRadius 1e300", "-brushRadius is too large"},
        // Only surface (0) and screen (1) exist; another mode would take the radius into the unused slot.
        {"-brushProjectionMode 7 -brushRadius 30", "-brushProjectionMode must be 0 (surface) or 1 (screen), got 7"},
        {"-brushShape 2 -brushProjectionMode -1", "-brushProjectionMode must be 0 (surface) or 1 (screen), got -1"},
    };
    // After each refused command, all five fields must still hold their defaults. This shows the
    // checks run before any flag is applied, including valid flags that come earlier on the line,
    // such as -brushShape 2.
    for (const Case& c : cases) {
        velane::paintSettings() = velane::PaintSettings();
        script::Run r = mel(std::string("vln2PaintSettingsCmd ") + c.flags);
        EXPECT_FALSE(r.ok) << c.flags;
        EXPECT_NE(r.error.find(c.message), std::string::npos) << c.flags << ": " << r.error;
        const velane::PaintSettings& settings = velane::paintSettings();
        const velane::BrushSettings& brush = velane::paintSettings().currentBrushSettings();
        EXPECT_EQ(settings.brushProjectionMode, 0) << c.flags;
        EXPECT_EQ(brush.surfaceRadius, 2.0) << c.flags;
        EXPECT_EQ(brush.screenRadius, 50.0) << c.flags;
        EXPECT_EQ(brush.intensity, 1.0f) << c.flags;
        EXPECT_EQ(brush.brushShape, 0) << c.flags;
    }
    // No paint tool is current: the failure says why.
    for (const char* flags : {"-displayNodeVisible 1", "-q -displayNodeVisible"}) {
        script::Run r = mel(std::string("vln2PaintSettingsCmd ") + flags);
        EXPECT_FALSE(r.ok) << flags;
        EXPECT_NE(r.error.find("paint tool"), std::string::npos) << flags << ": " << r.error;
    }
}

TEST_F(PaintCommands, ScriptStrokeIsOneUndoEntry) {
    ok("vln2Layers -id 2 -pt 1 pl");
    ok("vln2PaintSettingsCmd -brushRadius 1.2 -brushIntensity 0.8");
    // The flush leaves the stroke as the only entry that undo can reach.
    mh::UndoQueue::get().flush();
    const State before = state();

    ok("vln2BrushHandlerCmd -beginStroke pl");
    // Ten stamps along a path on the grid; vertex 12 is stamped twice in the same stroke.
    for (int v : {0, 1, 2, 7, 12, 13, 18, 24, 23, 12})
        ok("vln2BrushHandlerCmd -stamp -verts \"" + std::to_string(v) + "\" pl");
    ok("vln2BrushHandlerCmd -endStroke");
    const State after = state();
    ASSERT_FALSE(after == before);
    // Painted vertices hold the brush's value on layer 2.
    EXPECT_NEAR(number("vln2Layers -q -w -pt 1 -id 2 pl"), 0.8, 1e-6);

    // Undo, redo and undo again must move the scene between exactly the two records, which shows
    // the ten stamps form one entry.
    ok("undo");
    EXPECT_TRUE(state() == before);
    ok("redo");
    EXPECT_TRUE(state() == after);
    ok("undo");
    EXPECT_TRUE(state() == before);
    // The undone stroke takes no more stamps.
    EXPECT_FALSE(mel("vln2BrushHandlerCmd -stamp -verts \"3\" pl").ok);
    EXPECT_TRUE(state() == before);
}

TEST_F(PaintCommands, StrokeLeftOpenDoesNotPaintTheReopenedScene) {
    const std::string file = std::string(VELANE_BINARY_DIR) + "/paint_commands_open_stroke";
    for (const char* type : {"mayaAscii", "mayaBinary"}) {
        // The scene is replaced by the reopened file on each pass, so the current layer and target
        // are set again before each stroke begins.
        ok("vln2Layers -cl 2 pl");
        ok("vln2Layers -id 2 -pt 1 pl");
        ok("vln2BrushHandlerCmd -beginStroke pl");
        ok("vln2BrushHandlerCmd -stamp -verts \"12\" pl");
        ok("file -rename \"" + file + "\"");
        ok(std::string("file -save -type \"") + type + "\"");
        // The stroke stays open across the save and the reopen.
        ok("file -open -f \"" + file + "\"");
        const State reopened = state();
        // The stroke belonged to the closed scene: it paints nothing here, and leaves nothing to undo.
        script::Run r = mel("vln2BrushHandlerCmd -stamp -verts \"4\" pl");
        EXPECT_FALSE(r.ok) << type;
        EXPECT_NE(r.error.find("begun on another mesh"), std::string::npos) << type << ": " << r.error;
        EXPECT_TRUE(state() == reopened) << type;
        // Opening the file left nothing from the stroke to undo, so the scene must stay as it was
        // reopened.
        ok("undo");
        EXPECT_TRUE(state() == reopened) << type;
        // Ends the stroke, so the next pass, and the test after this one, start with no open
        // stroke.
        ok("vln2BrushHandlerCmd -endStroke");
    }
    // Both file types are saved to one path, so the second save overwrites the first and one
    // removal cleans up.
    std::remove(file.c_str());
}

TEST_F(PaintCommands, EditOfTheStrokesLayerBetweenStampsEndsTheStroke) {
    // Twenty-five values of 0.2, one for each vertex, quoted for MEL.
    const std::string fifth = "\"" + script::numberList(kVerts, [](int) { return 0.2; }) + "\"";
    struct Case {
        const char* name;
        std::string edit; // run between two stamps, one undo entry
        bool stampAfter;  // whether the stroke still takes the second stamp
    };
    const Case cases[] = {
        // The stroke's undo entry comes before the edit's: later stamps would be undone before the edit.
        {"weights of the painted layer", "vln2Layers -id 2 -pt 1 -w " + fifth + " pl", false},
        {"prune of the painted layer", "vln2Layers -e -id 2 -pw -pwt 0.6 pl", false},
        {"weights of another layer", "vln2Layers -id 1 -pt 2 -w " + fifth + " pl", true},
        {"the current layer", "vln2Layers -cl 1 pl", true},
    };
    // Set once; these settings hold for every case.
    ok("vln2PaintSettingsCmd -brushRadius 1.1 -brushIntensity 0.5");
    for (const Case& c : cases) {
        // The fourth case makes layer 1 current, so each case sets layer 2 and target 1 again
        // before its stroke.
        ok("vln2Layers -cl 2 pl");
        ok("vln2Layers -id 2 -pt 1 pl");
        // The flush leaves exactly two entries to undo: the stroke and the edit.
        mh::UndoQueue::get().flush();
        const State before = state();
        ok("vln2BrushHandlerCmd -beginStroke pl");
        ok("vln2BrushHandlerCmd -stamp -verts \"12\" pl");
        ok(c.edit);
        const State edited = state();
        script::Run r = mel("vln2BrushHandlerCmd -stamp -verts \"0\" pl");
        // Editing the stroke's own layer column ends the stroke. Editing another layer, or
        // changing which layer is current, does not.
        EXPECT_EQ(r.ok, c.stampAfter) << c.name << ": " << r.error;
        if (!c.stampAfter) {
            EXPECT_NE(r.error.find("edited since -beginStroke"), std::string::npos) << c.name << ": " << r.error;
            // A refused stamp leaves the edited scene unchanged.
            EXPECT_TRUE(state() == edited) << c.name;
        }
        ok("vln2BrushHandlerCmd -endStroke");
        const State after = state();
        // The two undos remove the stroke and the edit, whether or not the second stamp was taken.
        // A taken stamp therefore joined the stroke's entry.
        ok("undo");
        ok("undo");
        EXPECT_TRUE(state() == before) << c.name;
        ok("redo");
        ok("redo");
        EXPECT_TRUE(state() == after) << c.name;
        ok("undo");
        ok("undo");
        EXPECT_TRUE(state() == before) << c.name;
    }
}

TEST_F(PaintCommands, StylusPressureOutsideZeroToOneActsAsItsNearestEnd) {
    struct Case {
        const char* settings;
        double pressure, actsAs; // a pressure the host scripts answer, the one it must paint like
    };
    // An unclamped pressure made NaN weights (intensity or strength) or a brush over the whole mesh (radius).
    const Case cases[] = {
        {"-currentPaintMode 4 -tabletMode 1", 1e40, 1.0},  {"-currentPaintMode 1 -tabletMode 2", 1e40, 1.0},
        {"-currentPaintMode 1 -tabletMode 3", 1e40, 1.0},  {"-currentPaintMode 1 -tabletMode 3", 3.0, 1.0},
        {"-currentPaintMode 1 -tabletMode 1", -10.0, 0.0},
    };
    // Strokes here paint target 1 of layer 1.
    ok("vln2Layers -cl 1 pl");
    ok("vln2Layers -id 1 -pt 1 pl");
    for (const Case& c : cases) {
        // Each case's flags overwrite the previous case's paint mode and tablet mode; the radius
        // is the same 1.5 for every case.
        ok(std::string("vln2PaintSettingsCmd -brushRadius 1.5 ") + c.settings);
        State painted[2];
        // Pass 0 paints with the case's pressure, and pass 1 paints with the pressure it should
        // act as. Each pass is undone, so both start from the same scene.
        for (int i = 0; i < 2; ++i) {
            ok("stylusIntensity -v " + std::to_string(i ? c.actsAs : c.pressure));
            ok("vln2BrushHandlerCmd -beginStroke pl");
            ok("vln2BrushHandlerCmd -stamp -verts \"12\" pl");
            painted[i] = state();
            ok("undo");
        }
        EXPECT_TRUE(painted[0] == painted[1]) << c.settings << " pressure " << c.pressure;
    }
    // Resets the pressure the script answers to 1, so later tests paint at full pressure.
    ok("stylusIntensity -v 1");
}

TEST_F(PaintCommands, MaskStrokeCreatesTheMaskAndUndoRemovesIt) {
    // Layer 2 starts with no mask, and this makes the mask its paint target.
    ok("vln2Layers -id 2 -pt mask pl");
    mh::UndoQueue::get().flush();
    EXPECT_TRUE(mel("vln2Layers -q -w -pt mask -id 2 pl").result.doubles.empty());
    ok("vln2BrushHandlerCmd -beginStroke pl");
    // This uses the default settings: radius 2 and intensity 1. Vertex 12 is the centre; corner
    // vertex 0 is √8 ≈ 2.83 away, outside the brush, and reads 0.
    ok("vln2BrushHandlerCmd -stamp -verts \"12\" pl");
    ok("vln2BrushHandlerCmd -endStroke");
    const std::vector<double> mask = mel("vln2Layers -q -w -pt mask -id 2 pl").result.doubles;
    ASSERT_EQ(mask.size(), static_cast<size_t>(kVerts));
    EXPECT_DOUBLE_EQ(mask[12], 1.0);
    EXPECT_DOUBLE_EQ(mask[0], 0.0);
    ok("undo");
    // The undo removes the mask column itself, not just its values, so the query is empty again.
    EXPECT_TRUE(mel("vln2Layers -q -w -pt mask -id 2 pl").result.doubles.empty());
}

TEST_F(PaintCommands, VertexListSkipsItemsThatAreNotIntegers) {
    // Items are split on commas, and spaces around an item are allowed. Empty items, 1.5 and 9z
    // are dropped; -2 is kept, and only the mesh range rejects it later.
    EXPECT_EQ(velane::parseVertexList("5,x,7"), (std::vector<int64_t>{5, 7}));
    EXPECT_EQ(velane::parseVertexList(" 3 ,,1.5,-2,9z,"), (std::vector<int64_t>{3, -2}));
    EXPECT_TRUE(velane::parseVertexList("").empty());

    // A stamp from "5,x,7" paints as one from "5,7", centred on vertex 5.
    ok("vln2Layers -id 2 -pt 0 pl");
    // With radius 1.5, a stamp reaches beyond vertex 5, so the comparison covers more than one
    // vertex.
    ok("vln2PaintSettingsCmd -brushRadius 1.5 -brushShape 1");
    mh::UndoQueue::get().flush();
    const State before = state();
    State painted[2];
    const char* lists[2] = {"5,x,7", "5,7"};
    // Each stroke is undone, so both lists paint from the same scene. The next -beginStroke
    // replaces the stroke that was undone.
    for (int i = 0; i < 2; ++i) {
        ok("vln2BrushHandlerCmd -beginStroke pl");
        ok(std::string("vln2BrushHandlerCmd -stamp -verts \"") + lists[i] + "\" pl");
        painted[i] = state();
        ok("undo");
    }
    EXPECT_FALSE(painted[0] == before);
    EXPECT_TRUE(painted[0] == painted[1]);
    // Only out-of-mesh or non-integer items: nothing is painted.
    ok("vln2BrushHandlerCmd -beginStroke pl");
    // 99 lies beyond the 25 vertices, -1 is negative and a is not an integer, so no vertex is left
    // to paint.
    ok("vln2BrushHandlerCmd -stamp -verts \"99,-1,a\" pl");
    EXPECT_TRUE(state() == before);
}

TEST_F(PaintCommands, BadStrokeInputIsAnErrorAndChangesNoWeight) {
    // A second skinned mesh with no layer data; the last case gives it layers.
    ok("polyPlane -w 1 -h 1 -sx 1 -sy 1 -n bare");
    ok("select -cl; joint -p 0 0 0 -n jb");
    ok("skinCluster -tsb -n skb jb bare");
    // This makes target 1 of layer 2 the paint target for the cases below.
    ok("vln2Layers -id 2 -pt 1 pl");
    mh::UndoQueue::get().flush();
    const State before = state();

    struct Case {
        const char* name;
        std::vector<std::string> script; // the last line must fail
        const char* message;
    };
    const Case cases[] = {
        {"stamp before -beginStroke", {"vln2BrushHandlerCmd -stamp -verts \"12\" pl"}, "run -beginStroke first"},
        {"mesh without layers", {"vln2BrushHandlerCmd -beginStroke bare"}, "no layer data"},
        {"no object", {"vln2BrushHandlerCmd -beginStroke"}, "no layer data"},
        {"no action", {"vln2BrushHandlerCmd pl"}, "-beginStroke, -stamp or -endStroke"},
        {"paint target that does not exist",
         {"vln2Layers -id 2 -pt 7 pl", "vln2BrushHandlerCmd -beginStroke pl"},
         "not an influence"},
        {"no paint target",
         {"vln2Layers -add -n empty pl", "vln2Layers -cl 3 pl", "vln2BrushHandlerCmd -beginStroke pl"},
         "no paint target"},
        {"stamp on another mesh than the stroke's",
         {"vln2Layers -lda bare", "vln2Layers -add -n b bare", "vln2Layers -pt 0 bare",
          "vln2BrushHandlerCmd -beginStroke bare", "vln2BrushHandlerCmd -stamp -verts \"12\" pl"},
         "another mesh"},
    };
    for (const Case& c : cases) {
        // Each case's lines except the last must succeed, and the last must fail with the given
        // message.
        for (size_t i = 0; i + 1 < c.script.size(); ++i)
            ASSERT_TRUE(mel(c.script[i]).ok) << c.name << ": " << c.script[i];
        script::Run r = mel(c.script.back());
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_NE(r.error.find(c.message), std::string::npos) << c.name << ": " << r.error;
        // state() reads only pl, and only layers 1 and 2. So the layer 3 added by the
        // no-paint-target case, and all of bare's layers, are outside the comparison.
        EXPECT_TRUE(state() == before) << c.name;
        // Closes any stroke the case began, such as the one on bare, before the next case runs.
        ok("vln2BrushHandlerCmd -endStroke");
    }
}

} // namespace
