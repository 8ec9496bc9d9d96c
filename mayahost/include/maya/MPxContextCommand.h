#ifndef MAYAHOST_MPXCONTEXTCOMMAND_H
#define MAYAHOST_MPXCONTEXTCOMMAND_H
#include <maya/MArgList.h>
#include <maya/MPxCommand.h>
#include <maya/MStatus.h>
#include <maya/MSyntax.h>

class MPxContext;
class MArgParser;

// Command that makes a tool context. Running it creates a context through makeObj; the host
// owns the context and names it after the command.
class MPxContextCommand {
public:
    MPxContextCommand();
    virtual ~MPxContextCommand();

    virtual MStatus doEditFlags();
    virtual MStatus doQueryFlags();
    virtual MPxContext* makeObj() = 0;
    virtual MStatus appendSyntax();

    MSyntax syntax() const;
    MArgParser* parser();

    static void setResult(int val) { MPxCommand::setResult(val); }
    static void setResult(double val) { MPxCommand::setResult(val); }
    static void setResult(bool val) { MPxCommand::setResult(val); }
    static void setResult(const MString& val) { MPxCommand::setResult(val); }

private:
#ifdef MAYAHOST_INTERNAL
    friend struct MPxCommandAccess;
#endif
    MSyntax syntax_;
    MArgParser* parser_ = nullptr;
};

#endif
