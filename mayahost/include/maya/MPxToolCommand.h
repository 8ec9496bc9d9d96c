#ifndef MAYAHOST_MPXTOOLCOMMAND_H
#define MAYAHOST_MPXTOOLCOMMAND_H
#include <maya/MPxCommand.h>

// A command made by a tool context during interaction. It enters the undo queue when the
// context finalises it (doFinalize), not when it is created.
class MPxToolCommand : public MPxCommand {
public:
    MPxToolCommand();
    ~MPxToolCommand() override;

    MStatus doIt(const MArgList& args) override;
    virtual MStatus cancel();
    virtual MStatus finalize();

protected:
    // Records the command (args describe it for the journal) and, when undoable, hands it to
    // the undo queue.
    MStatus doFinalize(MArgList& command);
};

#endif
