#ifndef MAYAHOST_MPXSURFACESHAPE_H
#define MAYAHOST_MPXSURFACESHAPE_H
#include <maya/MPxNode.h>

// Base of a plug-in shape node (a DAG shape drawn by its registered geometry override).
class MPxSurfaceShape : public MPxNode {
public:
    MPxSurfaceShape();
    ~MPxSurfaceShape() override;

    virtual bool isBounded() const;
};

#endif
