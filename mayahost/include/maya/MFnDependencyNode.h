/*
 * Function set for any dependency node. It creates nodes by type name or MTypeId, reads and
 * renames them, looks up plugs by attribute name or attribute object, lists connections, and adds
 * or removes attributes. It also exposes the MPxNode behind a plug-in node and the node's lock,
 * write and reference state. Queries take an optional MStatus out-parameter, and setName returns
 * an MString rather than a status.
 */
#ifndef MAYAHOST_MFNDEPENDENCYNODE_H
#define MAYAHOST_MFNDEPENDENCYNODE_H
#include <maya/MFnBase.h>
#include <maya/MPlug.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

// Forward declarations are enough here, because MPxNode appears only as a pointer and MPlugArray
// only as a reference.
class MPxNode;
class MPlugArray;

// Function set for every dependency node.
class MFnDependencyNode : public MFnBase {
public:
    // Numbering starts at 1, so kNormalAttr is 2, kExtensionAttr is 3 and kInvalidAttr is 4.
    enum MAttrClass { kLocalDynamicAttr = 1, kNormalAttr, kExtensionAttr, kInvalidAttr };

    MFnDependencyNode() = default;
    MFnDependencyNode(const MObject& object, MStatus* ReturnStatus = nullptr);
    MFn::Type type() const override { return MFn::kDependencyNode; }

    // Creates a node by type name or id; name empty gives the default name.
    MObject create(const MString& type, MStatus* ReturnStatus = nullptr);
    MObject create(const MString& type, const MString& name, MStatus* ReturnStatus = nullptr);
    MObject create(const MTypeId& typeId, MStatus* ReturnStatus = nullptr);
    MObject create(const MTypeId& typeId, const MString& name, MStatus* ReturnStatus = nullptr);

    MTypeId typeId(MStatus* ReturnStatus = nullptr) const;
    MString typeName(MStatus* ReturnStatus = nullptr) const;
    MString name(MStatus* ReturnStatus = nullptr) const;
    MString absoluteName(MStatus* ReturnStatus = nullptr) const;
    // createNamespace defaults to false, and failure is reported only through ReturnStatus.
    MString setName(const MString& name, bool createNamespace = false, MStatus* ReturnStatus = nullptr);

    // Two lookup keys, an attribute name or an attribute MObject, each with and without the
    // wantNetworkedPlug flag.
    MPlug findPlug(const MString& attrName, bool wantNetworkedPlug, MStatus* ReturnStatus = nullptr) const;
    MPlug findPlug(const MString& attrName, MStatus* ReturnStatus = nullptr) const;
    MPlug findPlug(const MObject& attr, bool wantNetworkedPlug, MStatus* ReturnStatus = nullptr) const;
    MPlug findPlug(const MObject& attr, MStatus* ReturnStatus = nullptr) const;
    MStatus getConnections(MPlugArray& array) const;

    unsigned int attributeCount(MStatus* ReturnStatus = nullptr) const;
    MObject attribute(unsigned int index, MStatus* ReturnStatus = nullptr) const;
    MObject attribute(const MString& attrName, MStatus* ReturnStatus = nullptr) const;
    bool hasAttribute(const MString& name, MStatus* ReturnStatus = nullptr) const;
    MStatus addAttribute(const MObject& attr);
    MStatus removeAttribute(const MObject& attr);

    // Returns a raw pointer to the node's MPxNode, with its status in the optional out-parameter.
    MPxNode* userNode(MStatus* ReturnStatus = nullptr) const;
    bool isFromReferencedFile(MStatus* ReturnStatus = nullptr) const;
    bool isLocked(MStatus* ReturnStatus = nullptr) const;
    MStatus setLocked(bool locked);
    MStatus setDoNotWrite(bool flag);
    bool canBeWritten(MStatus* ReturnStatus = nullptr) const;
    bool isDefaultNode(MStatus* ReturnStatus = nullptr) const;
    MString pluginName(MStatus* ReturnStatus = nullptr) const;
};

#endif
