/*
 * Declares MCallbackId as a pointer-sized unsigned integer, and the message base class with its
 * callback function types and static removal of a callback by id.
 */
#ifndef MAYAHOST_MMESSAGE_H
#define MAYAHOST_MMESSAGE_H
#include <cstdint>
#include <maya/MStatus.h>

class MString;

typedef uintptr_t MUintPtrSz;
typedef MUintPtrSz MCallbackId;

// Base of the message classes: removal of registered callbacks.
class MMessage {
public:
    typedef void (*MBasicFunction)(void* clientData);
    typedef void (*MStringFunction)(const MString& str, void* clientData);

    static MStatus removeCallback(MCallbackId id);
    static MCallbackId currentCallbackId(MStatus* ReturnStatus = nullptr);
};

#endif
