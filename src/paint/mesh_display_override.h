#pragma once

// Viewport 2.0 drawing of the paint tool's display shape: the mesh's triangles
// coloured per vertex by the weights, its wireframe, and the tool's help text.

#include <maya/MObject.h>
#include <maya/MPxGeometryOverride.h>

#include "paint/core/weights_colours.h"

#include <cstdint>
#include <vector>

namespace velane {

class MeshDisplayDrawOverride : public MHWRender::MPxGeometryOverride {
public:
    static const char* const registrant;
    static const char* const wireframeItemName;
    static const char* const facesItemName;

    static MHWRender::MPxGeometryOverride* creator(const MObject& obj);

    ~MeshDisplayDrawOverride() override;
    MHWRender::DrawAPI supportedDrawAPIs() const override;
    bool hasUIDrawables() const override;
    void updateDG() override;
    bool isStreamDirty(const MHWRender::MVertexBufferDescriptor& desc) override;
    void updateRenderItems(const MDagPath& path, MHWRender::MRenderItemList& list) override;
    void addUIDrawables(const MDagPath& path, MHWRender::MUIDrawManager& drawManager,
                        const MHWRender::MFrameContext& frameContext) override;
    void populateGeometry(const MHWRender::MGeometryRequirements& requirements,
                          const MHWRender::MRenderItemList& renderItems, MHWRender::MGeometry& data) override;
    void cleanUp() override;

private:
    explicit MeshDisplayDrawOverride(const MObject& obj);

    MObject node_;
    // Index lists of the vertices shown with showSelectedVertsOnly, and the
    // selection version they were made for.
    std::vector<uint32_t> filteredTriangles_;
    std::vector<uint32_t> filteredEdges_;
    uint64_t filterVersion_ = 0;
    bool filterValid_ = false;
    // The indexed colours the shown colours were made with.
    IndexedColours shownIndexedColours_;
};

} // namespace velane
