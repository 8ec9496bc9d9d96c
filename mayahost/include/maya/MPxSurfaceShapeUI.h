#ifndef MAYAHOST_MPXSURFACESHAPEUI_H
#define MAYAHOST_MPXSURFACESHAPEUI_H

class MSelectInfo;
class MSelectionList;
class MPointArray;
class MDrawRequest;
class M3dView;

// Legacy-viewport companion of a plug-in shape; the headless host has no legacy viewport and never
// calls it (Viewport 2.0 draws through the shape's geometry override).
class MPxSurfaceShapeUI {
public:
    MPxSurfaceShapeUI();
    virtual ~MPxSurfaceShapeUI();

    virtual void draw(const MDrawRequest& request, M3dView& view) const;
    virtual bool select(MSelectInfo& selectInfo, MSelectionList& selectionList, MPointArray& worldSpaceSelectPts) const;
};

#endif
