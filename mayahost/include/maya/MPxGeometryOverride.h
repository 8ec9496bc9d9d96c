#ifndef MAYAHOST_MPXGEOMETRYOVERRIDE_H
#define MAYAHOST_MPXGEOMETRYOVERRIDE_H
#include <maya/MObject.h>

class MDagPath;

namespace MHWRender {

class MRenderItemList;
class MGeometryRequirements;
class MGeometry;
class MUIDrawManager;
class MFrameContext;

// Viewport 2.0 geometry provider for a shape classification. The headless host registers
// creators but does not draw.
class MPxGeometryOverride {
public:
    MPxGeometryOverride(const MObject& obj);
    virtual ~MPxGeometryOverride();

    virtual void updateDG() = 0;
    virtual void updateRenderItems(const MDagPath& path, MRenderItemList& list) = 0;
    virtual void populateGeometry(const MGeometryRequirements& requirements, const MRenderItemList& renderItems,
                                  MGeometry& data) = 0;
    virtual void cleanUp() = 0;
    virtual bool hasUIDrawables() const;
    virtual void addUIDrawables(const MDagPath& path, MUIDrawManager& drawManager, const MFrameContext& frameContext);
};

} // namespace MHWRender

#endif
