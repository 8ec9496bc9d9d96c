/*
 * Abstract base for plug-in data types. Subclasses must implement copy, typeId and name. The ASCII
 * and binary read and write hooks are virtual, so a subclass overrides only the formats it
 * supports.
 */
#ifndef MAYAHOST_MPXDATA_H
#define MAYAHOST_MPXDATA_H
#include <iosfwd>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

class MArgList;

// Base of plug-in data types.
class MPxData {
public:
    enum Type { kData, kGeometryData, kLast };

    MPxData() = default;
    virtual ~MPxData() = default;

    virtual MStatus readASCII(const MArgList& argList, unsigned int& endOfTheLastParsedElement);
    virtual MStatus readBinary(std::istream& in, unsigned int length);
    virtual MStatus writeASCII(std::ostream& out);
    virtual MStatus writeBinary(std::ostream& out);
    virtual void copy(const MPxData& src) = 0;
    virtual MTypeId typeId() const = 0;
    virtual MString name() const = 0;
};

#endif
