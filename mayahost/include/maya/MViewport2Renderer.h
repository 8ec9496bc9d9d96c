#ifndef MAYAHOST_MVIEWPORT2RENDERER_H
#define MAYAHOST_MVIEWPORT2RENDERER_H
#include <maya/MObject.h>

namespace MHWRender {

class MShaderManager;

// Draw APIs an override can draw with.
enum DrawAPI {
    kNone = 0,
    kOpenGL = 1 << 0,
    kDirectX11 = 1 << 1,
    kOpenGLCoreProfile = 1 << 2,
    kAllDevices = kOpenGL | kDirectX11 | kOpenGLCoreProfile
};

// Viewport 2.0.
class MRenderer {
public:
    static MRenderer* theRenderer(bool initializeRenderer = true);
    const MShaderManager* getShaderManager() const;
    DrawAPI drawAPI() const;
    // Asks Viewport 2.0 to update a shape's geometry on its next draw.
    static void setGeometryDrawDirty(MObject obj, bool topologyChanged = true);

private:
    MRenderer();
    ~MRenderer();
};

} // namespace MHWRender

#endif
