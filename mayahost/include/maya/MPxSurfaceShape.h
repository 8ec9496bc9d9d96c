#ifndef MAYAHOST_MPXSURFACESHAPE_H
#define MAYAHOST_MPXSURFACESHAPE_H
#include <maya/MPxNode.h>

class MDGContext;
class MEvaluationNode;

// Base of a plug-in shape node (a DAG shape drawn by its registered geometry override).
class MPxSurfaceShape : public MPxNode {
public:
    MPxSurfaceShape();
    ~MPxSurfaceShape() override;

    virtual bool isBounded() const;
    // Maya declares this on MPxNode; the stand-in's evaluation calls it for shapes only (before each
    // evaluation of the shape by the parallel evaluator).
    virtual MStatus preEvaluation(const MDGContext& context, const MEvaluationNode& evaluationNode);
};

#endif
