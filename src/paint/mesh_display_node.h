#pragma once

// The shape the paint tool shows in place of the painted mesh: the mesh as its
// skinCluster outputs it, drawn coloured by the weights (MeshDisplayDrawOverride).

#include <maya/MObject.h>
#include <maya/MPxSurfaceShape.h>
#include <maya/MPxSurfaceShapeUI.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

class MDGContext;
class MEvaluationNode;
class MDataBlock;
class MPlug;

namespace velane {

class MeshDisplayNode : public MPxSurfaceShape {
public:
    static const char* const typeName;
    static const MTypeId id;
    static const MString drawClassification;

    // Input: the skinCluster's output mesh. Output: pulled by the draw override
    // so that the compute reloads the display mesh.
    static MObject referenceMesh;
    static MObject fakeOutput;

    static void* creator();
    static MStatus initialize();

    MStatus compute(const MPlug& plug, MDataBlock& data) override;
    MStatus preEvaluation(const MDGContext& context, const MEvaluationNode& evaluationNode) override;
    bool isBounded() const override;
};

// Legacy viewport companion: draws nothing and is never selected.
class MeshDisplayNodeUI : public MPxSurfaceShapeUI {
public:
    static void* creator();
    void draw(const MDrawRequest& request, M3dView& view) const override;
    bool select(MSelectInfo& selectInfo, MSelectionList& selectionList,
                MPointArray& worldSpaceSelectPts) const override;
};

} // namespace velane
