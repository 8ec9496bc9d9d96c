// The active 3D view: the default perspective camera, pixel origin at the bottom left, near and far points,
// and placing the camera from scripts.
#include "script_session.h"

#include "ui/view.h"

#include <maya/M3dView.h>
#include <maya/MDagPath.h>
#include <maya/MFnTransform.h>

#include <cmath>

namespace {

// Distance of point p from the line through a and b.
double distanceToLine(const MPoint& p, const MPoint& a, const MPoint& b) {
    // The projection of ap onto the unit direction d is subtracted and the rest is measured.
    // Example: p = (0, 1, 0), a = origin, b = (2, 0, 0) gives d = (1, 0, 0), ap * d = 0, distance
    // 1.
    const MVector d = (b - a).normal();
    const MVector ap = p - a;
    return (ap - d * (ap * d)).length();
}

// Every test starts from a new scene and a 640 by 480 view, so the centre pixel is (320, 240) and
// resizes in one test do not reach the next.
class ActiveView : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(script::mel("file -new -f").ok);
        mh::ui::setActiveViewSize(640, 480);
    }
};

TEST_F(ActiveView, DefaultPerspCameraLooksAtTheOriginFromMayasPlace) {
    MStatus status;
    M3dView view = M3dView::active3dView(&status);
    ASSERT_TRUE(status);
    MDagPath camera;
    ASSERT_TRUE(view.getCamera(camera));
    EXPECT_EQ(std::string(camera.partialPathName().asChar()), "perspShape");
    EXPECT_TRUE(camera.hasFn(MFn::kCamera));
    EXPECT_EQ(script::mel("getAttr perspShape.focalLength").result.doubles.at(0), 35.0);

    // The default eye sits at (28, 21, 28), which looks at the origin along (-28, -21, -28).
    const MVector eye = MFnTransform(camera.transform()).translation(MSpace::kTransform);
    EXPECT_EQ(eye, MVector(28.0, 21.0, 28.0));

    MPoint nearPt, farPt;
    ASSERT_TRUE(view.viewToWorld(320, 240, nearPt, farPt));
    EXPECT_LT(distanceToLine(MPoint(0.0, 0.0, 0.0), nearPt, farPt), 1e-6);
    // Near and far points lie 0.1 and 10000 from the eye along the ray.
    EXPECT_NEAR((nearPt - MPoint(eye)).length(), 0.1, 1e-9); // the near clipping plane
    EXPECT_NEAR((farPt - MPoint(eye)).length(), 10000.0, 1e-6);

    MPoint origin;
    MVector direction;
    // This overload returns the near point as origin and a unit direction; a dot product of 1 with
    // the normalised eye-to-origin vector means they point the same way.
    ASSERT_TRUE(view.viewToWorld(320, 240, origin, direction));
    EXPECT_TRUE(origin.isEquivalent(nearPt));
    EXPECT_NEAR(direction.length(), 1.0, 1e-12);
    EXPECT_NEAR(direction * MVector(-28.0, -21.0, -28.0).normal(), 1.0, 1e-9);
}

TEST_F(ActiveView, PixelsCountFromTheBottomLeft) {
    M3dView view = M3dView::active3dView();
    EXPECT_EQ(view.portWidth(), 640);
    EXPECT_EQ(view.portHeight(), 480);
    struct Case {
        MPoint world;
        bool right, above;
    };
    // Up in the world is up on the screen; the camera's right is +X -Z.
    const Case cases[] = {{MPoint(0.0, 5.0, 0.0), false, true},
                          {MPoint(0.0, -5.0, 0.0), false, false},
                          {MPoint(5.0, 0.0, -5.0), true, false},
                          {MPoint(-5.0, 0.0, 5.0), false, false}};
    // Only the sides a case pins down are checked: x must exceed 320 when right is set and fall
    // below 320 only when world.x < 0, and y is handled the same way with above and world.y.
    for (const Case& c : cases) {
        short x = 0, y = 0;
        EXPECT_TRUE(view.worldToView(c.world, x, y));
        if (c.right) {
            EXPECT_GT(x, 320);
        } else if (c.world.x < 0.0) {
            EXPECT_LT(x, 320);
        }
        if (c.above) {
            EXPECT_GT(y, 240);
        } else if (c.world.y < 0.0) {
            EXPECT_LT(y, 240);
        }
    }
    short x = 0, y = 0;
    // (60, 45, 60) is about 2.14 times the eye position (28, 21, 28), on the eye's side of the
    // origin and past it, so it is behind the camera.
    EXPECT_FALSE(view.worldToView(MPoint(60.0, 45.0, 60.0), x, y)); // behind the camera
}

TEST_F(ActiveView, ViewToWorldAndBackGiveTheSamePixel) {
    const int sizes[][2] = {{640, 480}, {300, 900}};
    // Pixels outside a size are skipped: (639, 479) runs only at 640 by 480, and all five are
    // inside that size.
    const short pixels[][2] = {{0, 0}, {639, 479}, {10, 400}, {320, 240}, {299, 1}};
    for (const auto& size : sizes) {
        mh::ui::setActiveViewSize(size[0], size[1]);
        M3dView view = M3dView::active3dView();
        for (const auto& px : pixels) {
            if (px[0] >= size[0] || px[1] >= size[1])
                continue;
            MPoint nearPt, farPt;
            ASSERT_TRUE(view.viewToWorld(px[0], px[1], nearPt, farPt));
            // Near, far and their midpoint lie on one ray, and the pixel must come back exactly,
            // so projection and rounding have to land on the same short values.
            for (const MPoint& p :
                 {nearPt, farPt,
                  MPoint(0.5 * (nearPt.x + farPt.x), 0.5 * (nearPt.y + farPt.y), 0.5 * (nearPt.z + farPt.z))}) {
                short x = -1, y = -1;
                EXPECT_TRUE(view.worldToView(p, x, y));
                EXPECT_EQ(x, px[0]);
                EXPECT_EQ(y, px[1]);
            }
        }
    }
}

TEST_F(ActiveView, ScriptsPlaceTheCamera) {
    // Eye (0, 0, 10) looking at the origin puts the near point at 10 - 0.1 = 9.9 and the far point
    // at 10 - 10000 = -9990 on z.
    ASSERT_TRUE(script::mel("viewPlace -eye 0 0 10 -lookAt 0 0 0 persp").ok);
    M3dView view = M3dView::active3dView();
    MPoint nearPt, farPt;
    ASSERT_TRUE(view.viewToWorld(320, 240, nearPt, farPt));
    EXPECT_TRUE(nearPt.isEquivalent(MPoint(0.0, 0.0, 9.9), 1e-9));
    EXPECT_TRUE(farPt.isEquivalent(MPoint(0.0, 0.0, -9990.0), 1e-6));
    short x = 0, y = 0;
    EXPECT_TRUE(view.worldToView(MPoint(1.0, 0.0, 0.0), x, y));
    EXPECT_GT(x, 320);
    // +X is to the camera's right at the origin's height, so y stays on the centre row.
    EXPECT_EQ(y, 240);

    // xform places the transform directly; a new scene brings the default camera back.
    ASSERT_TRUE(script::mel("xform -t 0 10 0 -ro -90 0 0 persp").ok);
    ASSERT_TRUE(view.viewToWorld(320, 240, nearPt, farPt));
    EXPECT_TRUE(nearPt.isEquivalent(MPoint(0.0, 9.9, 0.0), 1e-9));
    // The same view object picks up the default camera again after the new scene.
    ASSERT_TRUE(script::mel("file -new -f").ok);
    ASSERT_TRUE(view.viewToWorld(320, 240, nearPt, farPt));
    EXPECT_LT(distanceToLine(MPoint(0.0, 0.0, 0.0), nearPt, farPt), 1e-6);

    // An eye equal to its lookAt point gives no direction, and an unknown camera name has nothing
    // to place; both must fail.
    EXPECT_FALSE(script::mel("viewPlace -eye 0 0 0 -lookAt 0 0 0 persp").ok);
    EXPECT_FALSE(script::mel("viewPlace -eye 1 2 3 nothing").ok);
}

} // namespace
