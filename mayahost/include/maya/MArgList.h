#ifndef MAYAHOST_MARGLIST_H
#define MAYAHOST_MARGLIST_H
#include <memory>
#include <maya/MDoubleArray.h>
#include <maya/MIntArray.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>

namespace mh {
struct ArgListData;
}

// The arguments of a command invocation, in order. An argument keeps the form it was given in
// (integer, real, boolean, string or string array) and converts on request.
class MArgList {
public:
    MArgList();
    MArgList(const MArgList& other);
    MArgList& operator=(const MArgList& other);
    ~MArgList();

    unsigned int length(MStatus* ReturnStatus = nullptr) const;

    bool asBool(unsigned int index, MStatus* ReturnStatus = nullptr) const;
    int asInt(unsigned int index, MStatus* ReturnStatus = nullptr) const;
    unsigned int asUnsigned(unsigned int index, MStatus* ReturnStatus = nullptr) const;
    double asDouble(unsigned int index, MStatus* ReturnStatus = nullptr) const;
    MString asString(unsigned int index, MStatus* ReturnStatus = nullptr) const;
    // Reads the array argument at index and advances index past it.
    MStringArray asStringArray(unsigned int& index, MStatus* ReturnStatus = nullptr) const;
    MIntArray asIntArray(unsigned int& index, MStatus* ReturnStatus = nullptr) const;
    MDoubleArray asDoubleArray(unsigned int& index, MStatus* ReturnStatus = nullptr) const;

    // Index of the first argument equal to the short or long flag name (with its dash), or
    // length() when neither is present.
    unsigned int flagIndex(const char* shortFlag, const char* longFlag = nullptr) const;

    MStatus addArg(bool arg);
    MStatus addArg(int arg);
    MStatus addArg(double arg);
    MStatus addArg(const MString& arg);
#ifdef MAYAHOST_INTERNAL
    MStatus addArg(const char* arg) { return addArg(MString(arg)); }
#endif
    MStatus addArg(const MStringArray& arg);

#ifdef MAYAHOST_INTERNAL
    // Host side.
    const mh::ArgListData& data() const { return *d_; }
    mh::ArgListData& data() { return *d_; }
#endif

private:
    std::unique_ptr<mh::ArgListData> d_;
};

#endif
