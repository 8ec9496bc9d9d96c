// A skinned mesh whose weights were set with skinPercent survives saving and reopening in both
// scene forms: the weights, the bind and the deformation it drives.
#include "script_session.h"

#include <maya/MDagPath.h>
#include <maya/MFnMesh.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>

using script::mel;
using script::text;

namespace {

// The 2 by 2 plane has a 3 by 3 grid of vertices, 0 to 8; each entry is the query's text of the j1
// and j2 weights of one vertex.
std::vector<std::string> allWeights() {
    std::vector<std::string> out;
    for (int v = 0; v < 9; ++v)
        out.push_back(text("skinPercent -q -v skin plane.vtx[" + std::to_string(v) + "]"));
    return out;
}

// World-space points of the skinned output shape, the points the rotation of j2 moves.
MPointArray deformedPoints() {
    MSelectionList sl;
    EXPECT_TRUE(sl.add("planeShape"));
    MDagPath path;
    sl.getDagPath(0, path);
    MPointArray pts;
    EXPECT_TRUE(MFnMesh(path).getPoints(pts, MSpace::kWorld));
    return pts;
}

} // namespace

TEST(SceneSkin, WeightsSetWithSkinPercentSurviveSaveAndOpen) {
    struct Case {
        const char* file;
        const char* type;
    };
    const Case cases[] = {{"mayahost_skin.ma", "mayaAscii"}, {"mayahost_skin.mb", "mayaBinary"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(mel("file -new -f;"
                        "polyPlane -w 2 -h 2 -sx 2 -sy 2 -n plane; select -cl;"
                        "joint -p -1 0 0 -n j1; joint -p 1 0 0 -n j2;"
                        "skinCluster -tsb -mi 3 -n skin j1 j2 plane;"
                        "skinPercent -tv j2 0.25 skin plane.vtx[4];"
                        "skinPercent -tv j1 0.5 -tv j2 0.125 skin plane.vtx[0:1];"
                        "skinPercent -tv j1 0.3 -normalize false skin plane.vtx[8];"
                        "rotate 0 30 0 j2")
                        .ok);
        // What the edits above must give (vertex 4 at x = 0 starts on j1, the tie going to the first joint).
        const std::vector<std::string> expected = {"0.8 0.2", "0.8 0.2", "0 1", "1 0",  "0.75 0.25",
                                                   "0 1",     "1 0",     "1 0", "0.3 1"};
        // Vertices 0 and 1 are given j1 0.5 and j2 0.125, which total 0.625 and normalize to 0.8
        // and 0.2; vertex 8 with -normalize false keeps j2 at 1 beside the new 0.3.
        ASSERT_EQ(allWeights(), expected);
        const MPointArray before = deformedPoints();
        const std::string path = std::string(VELANE_BINARY_DIR) + "/" + c.file;
        // Saving and clearing happen in one call; the failing query next shows the skin node is
        // gone before the file is read.
        ASSERT_TRUE(mel("file -rename \"" + path + "\"; file -save -type \"" + c.type + "\"; file -new -f").ok);
        EXPECT_FALSE(mel("skinPercent -q -v skin plane.vtx[0]").ok);
        script::Run open = mel("file -open -f \"" + path + "\"");
        ASSERT_TRUE(open.ok) << open.error;
        EXPECT_EQ(allWeights(), expected) << c.file;
        // The same weight read through the plug: vertex 4, influence index 1, which is j2.
        EXPECT_EQ(text("getAttr skin.weightList[4].weights[1]"), "0.25");
        const MPointArray after = deformedPoints();
        ASSERT_EQ(after.length(), before.length());
        // Positions must agree to 1e-9, so the bind and joint pose come back too, not just the
        // weights.
        for (unsigned i = 0; i < before.length(); ++i)
            EXPECT_TRUE(after[i].isEquivalent(before[i], 1e-9)) << c.file << " " << i;
        // The rotated joint really moves vertex 2 (weighted fully to it) away from its bind position.
        EXPECT_GT(after[2].distanceTo(MPoint(1, 0, 1)), 0.1);
    }
}

// Each undo takes back one command: first the skinPercent edit, then the skinCluster bind.
TEST(SceneSkin, SkinCommandsUndo) {
    ASSERT_TRUE(mel("file -new -f; polyPlane -w 2 -h 2 -sx 2 -sy 2 -n plane; select -cl;"
                    "joint -p -1 0 0 -n j1; joint -p 1 0 0 -n j2; skinCluster -tsb -n skin j1 j2 plane;"
                    "skinPercent -tv j2 0.5 skin plane.vtx[4]")
                    .ok);
    EXPECT_EQ(text("skinPercent -q -v skin plane.vtx[4]"), "0.5 0.5");
    ASSERT_TRUE(mel("undo").ok);
    EXPECT_EQ(text("skinPercent -q -v skin plane.vtx[4]"), "1 0");
    ASSERT_TRUE(mel("undo").ok); // the bind
    EXPECT_EQ(text("objExists skin"), "0");
    // Only planeShape is left, so undoing the bind leaves no extra mesh shape behind.
    EXPECT_EQ(text("ls -type mesh"), "planeShape");
    // Two redos replay the bind and then the edit, in that order.
    ASSERT_TRUE(mel("redo; redo").ok);
    EXPECT_EQ(text("skinPercent -q -v skin plane.vtx[4]"), "0.5 0.5");
}

TEST(SceneSkin, SkinPercentQueriesAndRefusals) {
    ASSERT_TRUE(mel("file -new -f; polyPlane -w 2 -h 2 -sx 2 -sy 2 -n plane; select -cl;"
                    "joint -p -1 0 0 -n j1; joint -p 1 0 0 -n j2; skinCluster -tsb -n skin j1 j2 plane;"
                    "skinPercent -tv j2 0.25 skin plane.vtx[4]")
                    .ok);
    EXPECT_EQ(text("skinPercent -q -t skin plane.vtx[4]"), "j1 j2");
    // -ib 0.5 hides influences whose weight is below 0.5, so of the 0.75 and 0.25 pair only j1
    // remains.
    EXPECT_EQ(text("skinPercent -q -t -ib 0.5 skin plane.vtx[4]"), "j1");
    EXPECT_EQ(text("skinPercent -q -v -ib 0.5 skin plane.vtx[4]"), "0.75");
    // Naming one influence with -t in query mode returns that influence's weight alone.
    EXPECT_EQ(text("skinPercent -t j2 -q skin plane.vtx[4]"), "0.25");
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"skinPercent -tv nobody 0.5 skin plane.vtx[0]", "\"nobody\" is not an influence of skin"},
        {"skinPercent -tv j1 -0.5 skin plane.vtx[0]", "Weights cannot be negative"},
        {"skinPercent -tv j1 0.5 plane plane.vtx[0]", "\"plane\" is not a skinCluster"},
        {"skinPercent -tv j1 x skin plane.vtx[0]", "'x' is not of type double"},
    };
    // Each refused line must fail and report its message.
    for (const Case& c : cases) {
        script::Run r = mel(c.line);
        EXPECT_FALSE(r.ok) << c.line;
        EXPECT_NE(r.error.find(c.message), std::string::npos) << c.line << ": " << r.error;
    }
}
