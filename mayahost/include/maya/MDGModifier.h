#ifndef MAYAHOST_MDGMODIFIER_H
#define MAYAHOST_MDGMODIFIER_H
#include <memory>
#include <vector>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

namespace mh {
struct ModifierOp;
}

// Queued dependency graph edits: applied in order by doIt, reverted in reverse order by undoIt.
// Nodes are created when queued (so that their MObject can be used), but only enter the scene in doIt.
class MDGModifier {
public:
    MDGModifier();
    virtual ~MDGModifier();

    MObject createNode(const MTypeId& typeId, MStatus* ReturnStatus = nullptr);
    MObject createNode(const MString& type, MStatus* ReturnStatus = nullptr);
    MStatus deleteNode(const MObject& node);
    MStatus renameNode(const MObject& node, const MString& newName);
    MStatus connect(const MObject& sourceNode, const MObject& sourceAttr, const MObject& destNode,
                    const MObject& destAttr);
    MStatus connect(const MPlug& source, const MPlug& dest);
    MStatus disconnect(const MObject& sourceNode, const MObject& sourceAttr, const MObject& destNode,
                       const MObject& destAttr);
    MStatus disconnect(const MPlug& source, const MPlug& dest);
    MStatus addAttribute(const MObject& node, const MObject& attribute);
    MStatus removeAttribute(const MObject& node, const MObject& attribute);
    MStatus newPlugValue(const MPlug& plug, const MObject& value);
    MStatus newPlugValueBool(const MPlug& plug, bool value);
    MStatus newPlugValueChar(const MPlug& plug, char value);
    MStatus newPlugValueShort(const MPlug& plug, short value);
    MStatus newPlugValueInt(const MPlug& plug, int value);
    MStatus newPlugValueFloat(const MPlug& plug, float value);
    MStatus newPlugValueDouble(const MPlug& plug, double value);
    MStatus newPlugValueString(const MPlug& plug, const MString& value);
    MStatus commandToExecute(const MString& command);
    MStatus pythonCommandToExecute(const MString& command);

    virtual MStatus doIt();
    virtual MStatus undoIt();

#ifdef MAYAHOST_INTERNAL
protected:
    // Host side: adds an edit for doIt (MDagModifier's own edits come through here).
    void queue(const std::shared_ptr<mh::ModifierOp>& op);
#endif

private:
    std::vector<std::shared_ptr<mh::ModifierOp>> ops_;
    size_t done_ = 0;
};

#endif
