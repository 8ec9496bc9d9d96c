// What a brush stroke reaches on a mesh of two separate pieces, one lying just under the other:
// painted with the paint tool in the active view, surface projection keeps to the piece under the
// pointer, screen projection reaches every vertex inside the cone, the hidden piece too.
#include "paint/core/paint_settings.h"

#include "linked_plugin_test.h"

#include "cmd/runtime.h"

#include <maya/M3dView.h>
#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnMesh.h>
#include <maya/MIntArray.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>

#include <string>
#include <vector>

namespace {

const int kSide = 5;                   // vertices along a side of each piece
const int kPieceVerts = kSide * kSide; // vertices of one piece
const double kGap = 0.25;              // the lower piece lies this far under the upper one
const int kVerts = 2 * kPieceVerts;

std::string ok(const std::string& cmd) { return script::okShowingErrors(cmd); }

// Two 4 x 4 unit grids on the ground, the second kGap under the first, sharing no vertex.
void makeTwoPieces() {
    MPointArray points;
    MIntArray counts, connects;
    for (int piece = 0; piece < 2; ++piece) {
        const double y = piece == 0 ? 0.0 : -kGap;
        for (int r = 0; r < kSide; ++r)
            for (int c = 0; c < kSide; ++c)
                points.append(MPoint(c - 2.0, y, r - 2.0));
        for (int r = 0; r + 1 < kSide; ++r)
            for (int c = 0; c + 1 < kSide; ++c) {
                const int v = piece * kPieceVerts + r * kSide + c;
                counts.append(4);
                for (int corner : {v, v + kSide, v + kSide + 1, v + 1})
                    connects.append(corner);
            }
    }
    MFnMesh fn;
    MStatus status;
    MObject transform =
        fn.create(points.length(), counts.length(), points, counts, connects, MObject::kNullObj, &status);
    ASSERT_TRUE(status == MStatus::kSuccess);
    MFnDagNode(transform).setName("pieces");
}

class PaintProjection : public LinkedPluginTest {
protected:
    void SetUp() override {
        velane::paintSettings() = velane::PaintSettings();
        ok("setToolTo selectSuperContext");
        ok("file -new -f");
        makeTwoPieces();
        ok("hotkeySet Velane2");
        script::skinWithBaseAndTop("pieces", "joint -p -2 0 0 -n j0; joint -p 2 0 0 -n j1", "j0 j1", 2);
        ok("vln2Layers -cl 2 pieces; vln2Layers -id 2 -pt 1 pieces");
        const std::string tool = ok("vln2PaintContext");
        ok("select pieces");
        ok("setToolTo " + tool);
        mh::UndoQueue::get().flush();
    }
    void TearDown() override { ok("setToolTo selectSuperContext"); }

    // A short stroke in replace mode at full intensity on influence 1 of the top layer, with the
    // pointer over the middle of the pieces.
    std::vector<double> paintedWeights(int projection) {
        velane::PaintSettings& s = velane::paintSettings();
        s.brushProjectionMode = projection;
        s.currentBrushSettings().intensity = 1.0;
        s.currentBrushSettings().surfaceRadius = 1.2;
        s.currentBrushSettings().screenRadius = 40.0;
        short x = 0, y = 0;
        M3dView::active3dView().worldToView(MPoint(0.0, 0.0, 0.0), x, y);
        const std::string at = std::to_string(x) + " " + std::to_string(y);
        ok("mayahostPointer -press " + at);
        ok("mayahostPointer -release " + at);
        return paintedValues();
    }
    // Influence 1 of the top layer; a column not made yet reads as zeros.
    std::vector<double> paintedValues() {
        std::vector<double> v = script::layerValues("pieces", 2, "1");
        if (v.empty())
            v.assign(kVerts, 0.0);
        return v;
    }
};

int reachedIn(const std::vector<double>& weights, int piece) {
    int n = 0;
    for (int v = piece * kPieceVerts; v < (piece + 1) * kPieceVerts; ++v)
        n += weights[v] > 0.0;
    return n;
}

TEST_F(PaintProjection, SurfaceKeepsToThePieceUnderThePointerScreenReachesBoth) {
    const std::vector<double> surface = paintedWeights(velane::kProjectSurface);
    ASSERT_EQ(surface.size(), size_t(kVerts));
    // The middle vertex of the upper piece is under the pointer; the lower piece lies well inside
    // the brush sphere but is not connected to the hit, so it is left alone.
    EXPECT_DOUBLE_EQ(surface[2 * kSide + 2], 1.0);
    EXPECT_GE(reachedIn(surface, 0), 5);
    EXPECT_EQ(reachedIn(surface, 1), 0);

    ok("undo");
    EXPECT_EQ(reachedIn(paintedValues(), 0) + reachedIn(paintedValues(), 1), 0);

    const std::vector<double> screen = paintedWeights(velane::kProjectScreen);
    ASSERT_EQ(screen.size(), size_t(kVerts));
    EXPECT_GE(reachedIn(screen, 0), 5);
    // The hidden piece is reached too, its middle vertex among them.
    EXPECT_GE(reachedIn(screen, 1), 5);
    EXPECT_GT(screen[kPieceVerts + 2 * kSide + 2], 0.0);
}

} // namespace
