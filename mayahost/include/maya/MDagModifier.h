#ifndef MAYAHOST_MDAGMODIFIER_H
#define MAYAHOST_MDAGMODIFIER_H
#include <maya/MDGModifier.h>

// MDGModifier with DAG operations.
class MDagModifier : public MDGModifier {
public:
    MDagModifier() = default;
    ~MDagModifier() override = default;

    // Creates a DAG node under `parent` (null: a shape gets a new transform, others go under the world).
    MObject createNode(const MTypeId& typeId, const MObject& parent = MObject::kNullObj,
                       MStatus* ReturnStatus = nullptr);
    MObject createNode(const MString& type, const MObject& parent = MObject::kNullObj, MStatus* ReturnStatus = nullptr);
    MStatus reparentNode(const MObject& node, const MObject& newParent = MObject::kNullObj);
};

#endif
