#ifndef MAYAHOST_MEVALUATIONNODE_H
#define MAYAHOST_MEVALUATIONNODE_H
#include <maya/MObject.h>
#include <maya/MStatus.h>

// A node as the evaluation manager schedules it.
class MEvaluationNode {
public:
    MObject dependencyNode(MStatus* ReturnStatus = NULL) const;

#ifdef MAYAHOST_INTERNAL
    explicit MEvaluationNode(const MObject& node) : node_(node) {}
#endif

private:
    MObject node_;
};

#endif
