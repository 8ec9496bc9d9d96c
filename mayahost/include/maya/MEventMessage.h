#ifndef MAYAHOST_MEVENTMESSAGE_H
#define MAYAHOST_MEVENTMESSAGE_H
#include <maya/MMessage.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>

// Callbacks on named application events. The stand-in host raises "SelectionChanged" whenever the active
// selection list changes; other names are accepted and raised by whoever calls mh::raiseEvent.
class MEventMessage : public MMessage {
public:
    static MCallbackId addEventCallback(const MString& event, MMessage::MBasicFunction func, void* clientData = nullptr,
                                        MStatus* ReturnStatus = nullptr);
    static MStatus getEventNames(MStringArray& names);
};

#endif
