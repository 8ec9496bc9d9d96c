#ifndef MAYAHOST_MHWGEOMETRYUTILITIES_H
#define MAYAHOST_MHWGEOMETRYUTILITIES_H
#include <maya/MDagPath.h>
#include <maya/MFrameContext.h>
#include <maya/MStatus.h>

namespace MHWRender {

// Viewport 2.0 helpers for geometry overrides.
class MGeometryUtilities {
public:
    // How a DAG object is shown: active when selected, dormant otherwise.
    static DisplayStatus displayStatus(const MDagPath& path, MStatus* returnStatus = NULL);
};

} // namespace MHWRender

#endif
