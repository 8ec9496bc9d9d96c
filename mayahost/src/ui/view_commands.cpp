// Scripting the active view: viewPlace (eye point, look-at point, up vector of a camera) and lookThru.
#include "cmd/builtin.h"
#include "ui/view.h"

#include <maya/MEulerRotation.h>
#include <maya/MFnTransform.h>
#include <maya/MMatrix.h>
#include <maya/MVector.h>

namespace mh {
namespace {

// The camera shape named (by itself or its transform), or the active view's camera when no name is given.
NodePtr cameraNamed(const std::vector<std::string>& names) {
    // With no name, activeCamera supplies the view's camera and creates the default one when it is
    // missing.
    if (names.empty())
        return ui::activeCamera();
    // Naming the default camera creates it first, so "persp" resolves even in a scene that lacks
    // it.
    if (names.front() == "persp" || names.front() == "perspShape")
        ui::ensureDefaultCamera();
    NodePtr node = Scene::get().findNode(names.front());
    // When a transform is named, its first child of camera type is returned. A transform without a
    // camera child falls through to the check below.
    if (node && node->type()->isTransform)
        for (Node* child : node->children())
            if (child->type()->apiType == MFn::kCamera)
                return child->self();
    // Unknown names and nodes that are not cameras give null, which both commands report as "no
    // such camera".
    return node && node->type()->apiType == MFn::kCamera ? node : nullptr;
}

class ViewPlaceCmd : public BuiltinCommand {
public:
    static MSyntax syntax() {
        MSyntax s;
        s.addFlag("-eye", "-eyePoint", MSyntax::kDouble, MSyntax::kDouble, MSyntax::kDouble);
        s.addFlag("-la", "-lookAt", MSyntax::kDouble, MSyntax::kDouble, MSyntax::kDouble);
        s.addFlag("-up", "-upVector", MSyntax::kDouble, MSyntax::kDouble, MSyntax::kDouble);
        s.setObjectType(MSyntax::kStringObjects, 0, 1);
        return s;
    }
    MStatus run() override {
        NodePtr camera = cameraNamed(objectNames());
        // The placement is written to the camera's parent transform, so a shape without a parent
        // cannot be placed.
        if (!camera || !camera->parent())
            return fail("viewPlace: no such camera", MStatus::kInvalidParameter);
        MFnTransform fn(toMObject(camera->parent()->self()));
        // The translation is read in transform space, so the eye point is relative to the
        // transform's parent. Without -eye it stays where it is, and -la alone only turns the
        // camera.
        const MVector current = fn.translation(MSpace::kTransform);
        MVector eye = current;
        if (flag("-eye"))
            eye = MVector(dbl("-eye", 0), dbl("-eye", 1), dbl("-eye", 2));
        // Without -up, world +Y is used as the up vector.
        MVector up(0.0, 1.0, 0.0);
        if (flag("-up"))
            up = MVector(dbl("-up", 0), dbl("-up", 1), dbl("-up", 2));
        // The translation is set before the -la check, so -eye alone moves the camera without
        // turning it.
        fn.setTranslation(eye, MSpace::kTransform);
        if (!flag("-la"))
            return MStatus::kSuccess;
        const MVector target(dbl("-la", 0), dbl("-la", 1), dbl("-la", 2));
        // The camera looks down its -Z axis: Z points from the target back to the eye.
        MVector back = eye - target;
        // right is zero when up is parallel to the view direction. For example, eye (0,10,0)
        // looking at the origin with up (0,1,0) fails here.
        MVector right = up ^ back;
        if (back.length() < 1e-12 || right.length() < 1e-12)
            return fail("viewPlace: the eye point, look-at point and up vector do not define a view",
                        MStatus::kInvalidParameter);
        back.normalize();
        right.normalize();
        // Crossing back with right gives an up axis at right angles to both, so the rows form an
        // orthonormal basis. Eye (0,0,10) looking at the origin gives right (1,0,0), up (0,1,0)
        // and back (0,0,1): the identity matrix, and so a zero rotation.
        const MVector upAxis = back ^ right;
        const double rows[4][4] = {{right.x, right.y, right.z, 0.0},
                                   {upAxis.x, upAxis.y, upAxis.z, 0.0},
                                   {back.x, back.y, back.z, 0.0},
                                   {0.0, 0.0, 0.0, 1.0}};
        fn.setRotation(MEulerRotation::decompose(MMatrix(rows)));
        return MStatus::kSuccess;
    }
};

class LookThruCmd : public BuiltinCommand {
public:
    static MSyntax syntax() {
        MSyntax s;
        s.setObjectType(MSyntax::kStringObjects, 1, 1);
        return s;
    }
    MStatus run() override {
        NodePtr camera = cameraNamed(objectNames());
        if (!camera)
            return fail("lookThru: no such camera", MStatus::kInvalidParameter);
        // The shape's name is stored, not a pointer. If that shape is later renamed or deleted,
        // the view falls back to the default camera.
        ui::activeView().camera = camera->name();
        return MStatus::kSuccess;
    }
};

CommandRegistrar g_viewPlace("viewPlace", makeCommand<ViewPlaceCmd>, ViewPlaceCmd::syntax);
CommandRegistrar g_lookThru("lookThru", makeCommand<LookThruCmd>, LookThruCmd::syntax);

} // namespace
} // namespace mh
