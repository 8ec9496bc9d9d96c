// What MUIDrawManager records (drawables, primitives, the style in force) and what MFrameContext reports
// about the active view.
#include "script_session.h"

#include "ui/picture.h"
#include "ui/ui_draw.h"
#include "ui/view.h"

#include <maya/MFrameContext.h>
#include <maya/MUIDrawManager.h>

using mh::ui::UIDrawPrimitive;
using MHWRender::MFrameContext;
using MHWRender::MUIDrawManager;

// Primitives are recorded only between beginDrawable and endDrawable, and each one carries a copy
// of the colour, line width, depth priority and point size in force when it was drawn. The test
// drives two drawables with calls before, between and after them, then reads the flat primitive
// list back.
TEST(UIDrawManager, RecordsPrimitivesWithTheStyleInForceInsideDrawables) {
    mh::ui::UIDrawRecord record;
    MUIDrawManager dm(record);
    dm.line2d(MPoint(0, 0), MPoint(1, 1)); // outside a drawable: ignored

    // This drawable asks for kAutomatic selectability, while the second beginDrawable passes
    // nothing and is expected to come back as kNonSelectable.
    dm.beginDrawable(MUIDrawManager::kAutomatic);
    dm.setColor(MColor(1.0f, 0.0f, 0.0f));
    dm.setLineWidth(3.0f);
    dm.setDepthPriority(7);
    dm.circle2d(MPoint(100, 50), 20.0);
    // The ring drawn before this change must stay red: all[0] is checked for red and all[1] for
    // green.
    dm.setColor(MColor(0.0f, 1.0f, 0.0f));
    // The final true is the flag read back as disc.filled, with the normal kept as given.
    dm.circle(MPoint(1, 2, 3), MVector(0, 1, 0), 0.5, true);
    dm.text2d(MPoint(10, 200), "brush size", MUIDrawManager::kCenter);
    dm.endDrawable();
    dm.point(MPoint(9, 9, 9)); // closed again: ignored

    dm.beginDrawable();
    dm.setPointSize(4.0f);
    MPointArray strip;
    strip.append(MPoint(0, 0));
    strip.append(MPoint(5, 0));
    strip.append(MPoint(5, 5));
    // Three points give two Line primitives here, and points() gives one Point per entry, so this
    // drawable adds 2 + 3 primitives.
    dm.lineStrip(strip, true);
    dm.points(strip, false);
    dm.endDrawable();

    ASSERT_EQ(record.drawables.size(), 2u);
    EXPECT_EQ(record.drawables[0].selectability, MUIDrawManager::kAutomatic);
    EXPECT_EQ(record.drawables[1].selectability, MUIDrawManager::kNonSelectable);

    // primitives() walks the drawables in recording order, so indices 0 to 2 are the first
    // drawable and 3 to 7 the second.
    const std::vector<const UIDrawPrimitive*> all = record.primitives();
    // 3 from the first drawable (ring, disc, text) plus 2 lines and 3 points from the second; the
    // line2d and point outside drawables add nothing.
    ASSERT_EQ(all.size(), 3u + 2u + 3u);
    const UIDrawPrimitive& ring = *all[0];
    EXPECT_EQ(ring.kind, UIDrawPrimitive::Circle);
    EXPECT_TRUE(ring.twoD);
    EXPECT_EQ(ring.a, MPoint(100, 50));
    EXPECT_EQ(ring.radius, 20.0);
    EXPECT_FALSE(ring.filled);
    EXPECT_EQ(ring.style.colour, MColor(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(ring.style.lineWidth, 3.0f);
    EXPECT_EQ(ring.style.depthPriority, 7u);

    const UIDrawPrimitive& disc = *all[1];
    EXPECT_FALSE(disc.twoD);
    EXPECT_TRUE(disc.filled);
    EXPECT_EQ(disc.normal, MVector(0, 1, 0));
    EXPECT_EQ(disc.style.colour, MColor(0.0f, 1.0f, 0.0f));

    EXPECT_EQ(all[2]->kind, UIDrawPrimitive::Text);
    EXPECT_EQ(all[2]->text, "brush size");
    EXPECT_EQ(all[2]->alignment, MUIDrawManager::kCenter);

    // A new drawable starts from the default style; a strip of three points is two lines.
    EXPECT_EQ(all[3]->kind, UIDrawPrimitive::Line);
    // Depth priority 7 from the first drawable does not carry over into the second.
    EXPECT_EQ(all[3]->style.depthPriority, 0u);
    // all[4] is the strip's second segment, from its second point to its third.
    EXPECT_EQ(all[4]->a, MPoint(5, 0));
    EXPECT_EQ(all[4]->b, MPoint(5, 5));
    // all[7] is the last of the three points, drawn after setPointSize(4) in the same drawable.
    EXPECT_EQ(all[7]->kind, UIDrawPrimitive::Point);
    EXPECT_EQ(all[7]->style.pointSize, 4.0f);
}

// A fresh scene and a 640 by 480 view make the centre pixel (320, 240) and the camera perspShape.
TEST(FrameContext, ReportsTheActiveViewItsCameraAndPixelsFromTheBottomLeft) {
    ASSERT_TRUE(script::mel("file -new -f").ok);
    mh::ui::setActiveViewSize(640, 480);
    MFrameContext frame;

    int x0 = -1, y0 = -1, w = 0, h = 0;
    ASSERT_TRUE(frame.getViewportDimensions(x0, y0, w, h));
    EXPECT_EQ(std::vector<int>({x0, y0, w, h}), std::vector<int>({0, 0, 640, 480}));

    MStatus status;
    const MDagPath camera = frame.getCurrentCameraPath(&status);
    ASSERT_TRUE(status);
    EXPECT_EQ(std::string(camera.partialPathName().asChar()), "perspShape");

    // The default camera looks at the origin; +Y world leans up the screen.
    double x = 0.0, y = 0.0;
    // The origin is where the default camera looks, so it lands exactly on the viewport centre.
    ASSERT_TRUE(frame.worldToViewport(MPoint(0, 0, 0), x, y));
    EXPECT_NEAR(x, 320.0, 1e-6);
    EXPECT_NEAR(y, 240.0, 1e-6);
    double ux = 0.0, uy = 0.0;
    ASSERT_TRUE(frame.worldToViewport(MPoint(0, 1, 0), ux, uy));
    // Pixels count from the bottom left, so a point above the origin gets a larger y.
    EXPECT_GT(uy, y);

    MPoint nearPt, farPt;
    // viewportToWorld returns the ray through the pixel; any point on it, here a quarter of the
    // way from near to far, must project back to the same pixel.
    ASSERT_TRUE(frame.viewportToWorld(ux, uy, nearPt, farPt));
    double bx = 0.0, by = 0.0;
    ASSERT_TRUE(frame.worldToViewport(nearPt + (farPt - nearPt) * 0.25, bx, by));
    EXPECT_NEAR(bx, ux, 1e-6);
    EXPECT_NEAR(by, uy, 1e-6);

    // The view-projection matrix takes the origin to the centre of clip space.
    const MPoint clip = MPoint(0, 0, 0) * frame.getMatrix(MFrameContext::kViewProjMtx);
    EXPECT_NEAR(clip.x / clip.w, 0.0, 1e-9);
    EXPECT_NEAR(clip.y / clip.w, 0.0, 1e-9);
    const MPoint up = MPoint(0, 1, 0) * frame.getMatrix(MFrameContext::kViewProjMtx);
    // NDC in [-1, 1] maps to pixels as (ndc + 1) * half size, so ndc 0 gives 320; matching ux and
    // uy shows worldToViewport agrees with this matrix and the bottom-left origin.
    EXPECT_NEAR((up.x / up.w + 1.0) * 320.0, ux, 1e-6);
    EXPECT_NEAR((up.y / up.w + 1.0) * 240.0, uy, 1e-6);

    // Behind the camera there is no pixel.
    EXPECT_FALSE(frame.worldToViewport(MPoint(100, 75, 100), x, y));
}

TEST(Playblast, WritesThePictureAtItsPercentOfTheSizeAndRefusesWhatItCannotWrite) {
    ASSERT_TRUE(script::mel("file -new -f").ok);
    // Deleted first so a PNG left by an earlier run cannot make readPng succeed.
    const std::string path = std::string(VELANE_BINARY_DIR) + "/test_ui_playblast.png";
    std::remove(path.c_str());

    // A tool's line reaching far beyond the view: clipped, drawn across the picture.
    mh::ui::UIDrawRecord& tool = mh::ui::toolDrawRecord();
    // The tool record is shared with playblast, so it is emptied before drawing and again right
    // after the command.
    tool.clear();
    MUIDrawManager dm(tool);
    dm.beginDrawable();
    dm.setColor(MColor(1.0f, 0.0f, 1.0f));
    // Endpoints a billion units out must be clipped to the picture, not lost; row 10 is sampled at
    // both edges and the middle below.
    dm.line2d(MPoint(-1e9, 10), MPoint(1e9, 10));
    dm.point2d(MPoint(3, 40));
    dm.endDrawable();
    script::Run r = script::mel("playblast -fr 1 -fmt image -cf \"" + path + "\" -wh 200 100 -v 0 -os");
    // Cleared before the asserts, so a failing assertion cannot leave this line in the shared
    // record for later tests.
    tool.clear();
    ASSERT_TRUE(r.ok) << r.error;
    mh::ui::Picture picture;
    std::string error;
    ASSERT_TRUE(mh::ui::readPng(path, picture, error)) << error;
    // -wh 200 100 at 50 percent gives 100 by 50.
    EXPECT_EQ(picture.width, 100); // -percent is 50 unless given
    EXPECT_EQ(picture.height, 50);
    for (int x : {0, 50, 99})
        EXPECT_EQ(std::vector<int>(picture.at(x, 10), picture.at(x, 10) + 3), std::vector<int>({255, 0, 255})) << x;
    // Magenta has a zero green channel, so this pixel is the point at (3, 40) counted from the
    // bottom left.
    EXPECT_EQ(picture.at(3, 40)[1], 0); // the point, from the bottom left
    EXPECT_NE(picture.at(3, 30)[1], 0); // background

    // No file, a movie format, a jpg compression and a directory that does not exist: each of
    // these must make the command fail.
    const char* refused[] = {
        "playblast -fmt image -wh 10 10", "playblast -fmt movie -cf \"" VELANE_BINARY_DIR "/x.avi\"",
        "playblast -fmt image -c jpg -cf \"" VELANE_BINARY_DIR "/x.jpg\"", "playblast -cf \"/nonexistent/dir/x.png\""};
    for (const char* cmd : refused)
        EXPECT_FALSE(script::mel(cmd).ok) << cmd;
}
