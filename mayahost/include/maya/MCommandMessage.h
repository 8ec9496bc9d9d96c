#ifndef MAYAHOST_MCOMMANDMESSAGE_H
#define MAYAHOST_MCOMMANDMESSAGE_H
#include <maya/MMessage.h>
#include <maya/MString.h>

// Callbacks on command execution. The stand-in host calls them with the command's text before each
// command it runs (script lines, MGlobal::executeCommand), once the command is found.
class MCommandMessage : public MMessage {
public:
    static MCallbackId addCommandCallback(MMessage::MStringFunction func, void* clientData = nullptr,
                                          MStatus* ReturnStatus = nullptr);
};

#endif
