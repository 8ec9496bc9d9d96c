#ifndef MAYAHOST_MVIEWPORT2RENDERER_H
#define MAYAHOST_MVIEWPORT2RENDERER_H
#include <maya/MObject.h>
#include <maya/MStatus.h>

namespace MHWRender {

// The Viewport 2.0 renderer. Only the geometry dirty mark is here so far.
class MRenderer {
public:
    // Marks the geometry of a DAG object for re-evaluation by its override at the next draw.
    static MStatus setGeometryDrawDirty(MObject obj, bool topologyChanged = true);
};

} // namespace MHWRender

#endif
