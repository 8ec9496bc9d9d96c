#ifndef MAYAHOST_MPXSURFACESHAPEUI_H
#define MAYAHOST_MPXSURFACESHAPEUI_H

// Legacy-viewport companion of a plug-in shape; the headless host never draws through it.
class MPxSurfaceShapeUI {
public:
    MPxSurfaceShapeUI();
    virtual ~MPxSurfaceShapeUI();
};

#endif
