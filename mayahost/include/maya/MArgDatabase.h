#ifndef MAYAHOST_MARGDATABASE_H
#define MAYAHOST_MARGDATABASE_H
#include <maya/MArgParser.h>

class MSelectionList;

// An argument parser that also resolves object names and selection-item flag arguments into
// selection lists.
class MArgDatabase : public MArgParser {
public:
    MArgDatabase();
    MArgDatabase(const MSyntax& syntax, const MArgList& argList, MStatus* ReturnStatus = nullptr);
    ~MArgDatabase() override;

    using MArgParser::getCommandArgument;
    using MArgParser::getFlagArgument;
    using MArgParser::getObjects;

    MStatus getFlagArgument(const char* flag, unsigned int index, MSelectionList& result) const;
    MStatus getCommandArgument(unsigned int index, MSelectionList& result) const;
    MStatus getObjects(MSelectionList& result) const;
};

#endif
