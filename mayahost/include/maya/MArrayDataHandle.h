/*
 * Walks an array value of one node. node_ and attr_ are held by shared ownership, so the node and
 * its attribute stay alive while any handle exists. slot_ is a raw pointer to the array value, and
 * the handle does not own it. Host code builds a handle from those three parts; plugin code builds
 * one from an MDataHandle.
 */
#ifndef MAYAHOST_MARRAYDATAHANDLE_H
#define MAYAHOST_MARRAYDATAHANDLE_H
#include <memory>
#include <vector>
#include <maya/MDataHandle.h>
#include <maya/MStatus.h>

namespace mh {
struct Value;
class Attribute;
class Node;
} // namespace mh

// Iterates the existing elements of an array value in ascending logical order.
class MArrayDataHandle {
public:
    MArrayDataHandle(const MDataHandle& in, MStatus* ReturnStatus = nullptr);
    MArrayDataHandle(const MArrayDataHandle& other) = default;
    MArrayDataHandle& operator=(const MArrayDataHandle& other) = default;

    MDataHandle inputValue(MStatus* ReturnStatus = nullptr);
    MDataHandle outputValue(MStatus* ReturnStatus = nullptr);
    MStatus next();
    unsigned int elementCount(MStatus* ReturnStatus = nullptr);
    unsigned int elementIndex(MStatus* ReturnStatus = nullptr);
    MStatus jumpToElement(unsigned int index);         // logical index
    MStatus jumpToArrayElement(unsigned int position); // physical index
    MStatus setAllClean();

#ifdef MAYAHOST_INTERNAL
    // Host side.
    MArrayDataHandle(const std::shared_ptr<mh::Node>& node, mh::Value* slot,
                     const std::shared_ptr<mh::Attribute>& attr);
#endif

private:
    void refresh();
    std::shared_ptr<mh::Node> node_;
    mh::Value* slot_ = nullptr;
    std::shared_ptr<mh::Attribute> attr_;
    // The defaulted copy duplicates keys_ and pos_, so a copied handle moves through the elements
    // on its own while still reading the same slot.
    std::vector<unsigned int> keys_;
    unsigned int pos_ = 0;
};

#endif
