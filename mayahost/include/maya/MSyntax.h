#ifndef MAYAHOST_MSYNTAX_H
#define MAYAHOST_MSYNTAX_H
#include <memory>
#include <maya/MStatus.h>
#include <maya/MString.h>

namespace mh {
struct SyntaxData;
}

// The flags, objects and arguments a command accepts. As in Maya, a copy refers to the same
// syntax: `MSyntax s = syntax(); s.addFlag(...)` extends the command's own syntax.
class MSyntax {
public:
    enum MArgType {
        kInvalidArgType,
        kNoArg,
        kBoolean,
        kLong,
        kDouble,
        kString,
        kUnsigned,
        kDistance,
        kAngle,
        kTime,
        kSelectionItem,
        kLastArgType
    };
    enum MObjectFormat { kInvalidObjectFormat, kNone, kStringObjects, kSelectionList, kLastObjectFormat };

    MSyntax();
    MSyntax(const MSyntax& other);
    MSyntax& operator=(const MSyntax& other);
    ~MSyntax();

    // Short name (e.g. "-n") and long name (e.g. "-name"), then up to six argument types.
    MStatus addFlag(const char* shortName, const char* longName, MArgType argType1 = kNoArg, MArgType argType2 = kNoArg,
                    MArgType argType3 = kNoArg, MArgType argType4 = kNoArg, MArgType argType5 = kNoArg,
                    MArgType argType6 = kNoArg);
    MStatus makeFlagMultiUse(const char* flagName);
    MStatus makeFlagQueryWithFullArgs(const char* flagName, bool queryHasOptionalArgs);
    MStatus addArg(MArgType arg);

    MStatus setObjectType(MObjectFormat objectFormat, unsigned int minimumObjects = 0);
    MStatus setObjectType(MObjectFormat objectFormat, unsigned int minimumObjects, unsigned int maximumObjects);
    MStatus setMinObjects(unsigned int minimumObjectCount);
    MStatus setMaxObjects(unsigned int maximumObjectCount);
    unsigned int minObjects() const;
    unsigned int maxObjects() const;
    void useSelectionAsDefault(bool useSelectionAsDefault = true);

    void enableQuery(bool supportsQuery = true);
    void enableEdit(bool supportsEdit = true);
    void clear();

#ifdef MAYAHOST_INTERNAL
    // Host side.
    const mh::SyntaxData& data() const { return *d_; }
#endif

private:
    std::shared_ptr<mh::SyntaxData> d_;
};

#endif
