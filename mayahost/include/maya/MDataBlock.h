/*
 * Wraps one node during a compute and hands out single and array handles onto its values, chosen
 * by attribute or by plug, along with queries and setters for whether a value is clean. The block
 * holds shared ownership of the node, so the node lives at least as long as the block does, and
 * host code supplies that node through the host-side constructor.
 */
#ifndef MAYAHOST_MDATABLOCK_H
#define MAYAHOST_MDATABLOCK_H
#include <memory>
#include <maya/MDataHandle.h>
#include <maya/MArrayDataHandle.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MStatus.h>

namespace mh {
class Node;
}

// The values of one node during compute. inputValue evaluates upstream; outputValue does not.
class MDataBlock {
public:
    MDataHandle inputValue(const MPlug& plug, MStatus* ReturnStatus = nullptr);
    MDataHandle inputValue(const MObject& attribute, MStatus* ReturnStatus = nullptr);
    MDataHandle outputValue(const MPlug& plug, MStatus* ReturnStatus = nullptr);
    MDataHandle outputValue(const MObject& attribute, MStatus* ReturnStatus = nullptr);
    MArrayDataHandle inputArrayValue(const MObject& attribute, MStatus* ReturnStatus = nullptr);
    MArrayDataHandle outputArrayValue(const MObject& attribute, MStatus* ReturnStatus = nullptr);
    bool isClean(const MObject& attribute, MStatus* ReturnStatus = nullptr);
    bool isClean(const MPlug& plug, MStatus* ReturnStatus = nullptr);
    MStatus setClean(const MPlug& plug);
    MStatus setClean(const MObject& attribute);

#ifdef MAYAHOST_INTERNAL
    // Host side.
    explicit MDataBlock(const std::shared_ptr<mh::Node>& node) : node_(node) {}
    const std::shared_ptr<mh::Node>& node() const { return node_; }
#endif

private:
    std::shared_ptr<mh::Node> node_;
};

#endif
