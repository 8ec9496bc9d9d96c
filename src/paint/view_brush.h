#pragma once

// The brush's view of the active 3D viewport.

#include "paint/core/brush_geometry.h"

#include <maya/M3dView.h>

namespace velane {

class ActiveViewBrush final : public BrushView {
public:
    // Takes the viewport that is active now.
    ActiveViewBrush();
    bool viewToWorld(int x, int y, double nearPoint[3], double farPoint[3]) const override;

private:
    M3dView view_;
    bool valid_ = false;
};

} // namespace velane
