#ifndef MAYAHOST_MPXGEOMETRYOVERRIDE_H
#define MAYAHOST_MPXGEOMETRYOVERRIDE_H
#include <maya/MObject.h>
#include <maya/MViewport2Renderer.h>

class MDagPath;

namespace MHWRender {

class MRenderItemList;
class MRenderItem;
class MGeometryRequirements;
class MGeometry;
class MUIDrawManager;
class MFrameContext;
class MVertexBufferDescriptor;

// Viewport 2.0 geometry provider for a shape classification. On each update of a shape the host
// calls updateDG, updateRenderItems, populateGeometry (when the shape's geometry or a stream is
// dirty), cleanUp, and addUIDrawables when hasUIDrawables answers true.
class MPxGeometryOverride {
public:
    MPxGeometryOverride(const MObject& obj);
    virtual ~MPxGeometryOverride();

    virtual DrawAPI supportedDrawAPIs() const;
    virtual bool hasUIDrawables() const;
    virtual void updateDG() = 0;
    virtual bool isIndexingDirty(const MRenderItem& item);
    virtual bool isStreamDirty(const MVertexBufferDescriptor& desc);
    virtual void updateRenderItems(const MDagPath& path, MRenderItemList& list) = 0;
    virtual void addUIDrawables(const MDagPath& path, MUIDrawManager& drawManager, const MFrameContext& frameContext);
    virtual void populateGeometry(const MGeometryRequirements& requirements, const MRenderItemList& renderItems,
                                  MGeometry& data) = 0;
    virtual void cleanUp() = 0;
};

} // namespace MHWRender

#endif
