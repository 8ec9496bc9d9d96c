#ifndef MAYAHOST_MSCENEMESSAGE_H
#define MAYAHOST_MSCENEMESSAGE_H
#include <maya/MMessage.h>

// Callbacks around scene file operations. The stand-in host raises kBeforeSave and kAfterSave around
// file -save; the other messages are accepted and never raised.
class MSceneMessage : public MMessage {
public:
    enum Message {
        kSceneUpdate,
        kBeforeNew,
        kAfterNew,
        kBeforeImport,
        kAfterImport,
        kBeforeOpen,
        kAfterOpen,
        kBeforeFileRead,
        kAfterFileRead,
        kAfterSceneReadAndRecordEdits,
        kBeforeExport,
        kExportStarted,
        kAfterExport,
        kBeforeSave,
        kAfterSave,
        kLast
    };
    static MCallbackId addCallback(Message message, MMessage::MBasicFunction func, void* clientData = nullptr,
                                   MStatus* ReturnStatus = nullptr);
};

#endif
