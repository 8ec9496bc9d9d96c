/*
 * Fills the SyntaxData behind an MSyntax: flags with their argument types, positional command
 * arguments, the object format with its count limits, and the query, edit and selection-default
 * switches. Most setters check their input before storing it.
 */
#include <maya/MSyntax.h>

#include "cmd/args.h"

namespace {

// Flag names are stored with a leading dash whatever the caller wrote, so "v" and "-v" both give
// "-v"; null gives an empty string.
std::string withDash(const char* name) {
    std::string s(name ? name : "");
    if (!s.empty() && s[0] != '-')
        s.insert(s.begin(), '-');
    return s;
}

} // namespace

MSyntax::MSyntax() : d_(new mh::SyntaxData) {}
MSyntax::MSyntax(const MSyntax& other) = default;
MSyntax& MSyntax::operator=(const MSyntax& other) = default;
MSyntax::~MSyntax() = default;

MStatus MSyntax::addFlag(const char* shortName, const char* longName, MArgType t1, MArgType t2, MArgType t3,
                         MArgType t4, MArgType t5, MArgType t6) {
    mh::FlagSpec f;
    f.shortName = withDash(shortName);
    f.longName = withDash(longName);
    // Rejects empty names and a bare "-", since each name needs at least one character after the
    // dash.
    if (f.shortName.size() < 2 || f.longName.size() < 2)
        return MStatus::kInvalidParameter;
    // A name already taken (by this syntax or by -q/-e) is refused, as Maya does.
    for (const std::string& n : {f.shortName, f.longName}) {
        if (d_->find(n))
            return MStatus::kFailure;
        if ((d_->query && (n == "-q" || n == "-query")) || (d_->edit && (n == "-e" || n == "-edit")))
            return MStatus::kFailure;
    }
    // Argument types are read up to the first kNoArg, so (kLong, kNoArg, kDouble) declares one int
    // argument. A value outside the enum's range fails the whole flag and nothing is stored.
    for (MArgType t : {t1, t2, t3, t4, t5, t6}) {
        if (t == kNoArg)
            break;
        if (t <= kNoArg || t >= kLastArgType)
            return MStatus::kInvalidParameter;
        f.types.push_back(t);
    }
    d_->flags.push_back(std::move(f));
    return MStatus::kSuccess;
}

MStatus MSyntax::makeFlagMultiUse(const char* flagName) {
    mh::FlagSpec* f = d_->find(withDash(flagName));
    if (!f)
        return MStatus::kInvalidParameter;
    f->multiUse = true;
    return MStatus::kSuccess;
}

MStatus MSyntax::makeFlagQueryWithFullArgs(const char* flagName, bool) {
    mh::FlagSpec* f = d_->find(withDash(flagName));
    if (!f)
        return MStatus::kInvalidParameter;
    f->queryWithArgs = true;
    return MStatus::kSuccess;
}

MStatus MSyntax::addArg(MArgType arg) {
    if (arg <= kNoArg || arg >= kLastArgType)
        return MStatus::kInvalidParameter;
    d_->commandArgs.push_back(arg);
    return MStatus::kSuccess;
}

// This form leaves maxObjects as it was.
MStatus MSyntax::setObjectType(MObjectFormat format, unsigned int minimumObjects) {
    if (format <= kInvalidObjectFormat || format >= kLastObjectFormat)
        return MStatus::kInvalidParameter;
    d_->objectFormat = format;
    d_->minObjects = minimumObjects;
    return MStatus::kSuccess;
}

MStatus MSyntax::setObjectType(MObjectFormat format, unsigned int minimumObjects, unsigned int maximumObjects) {
    // Checked before the format, so an inverted range fails without touching the syntax; the
    // maximum is stored only when the two-argument form succeeds.
    if (minimumObjects > maximumObjects)
        return MStatus::kInvalidParameter;
    MStatus st = setObjectType(format, minimumObjects);
    if (st)
        d_->maxObjects = maximumObjects;
    return st;
}

MStatus MSyntax::setMinObjects(unsigned int n) {
    d_->minObjects = n;
    return MStatus::kSuccess;
}
MStatus MSyntax::setMaxObjects(unsigned int n) {
    d_->maxObjects = n;
    return MStatus::kSuccess;
}
unsigned int MSyntax::minObjects() const { return d_->minObjects; }
unsigned int MSyntax::maxObjects() const { return d_->maxObjects; }
void MSyntax::useSelectionAsDefault(bool on) { d_->selectionAsDefault = on; }
void MSyntax::enableQuery(bool on) { d_->query = on; }
void MSyntax::enableEdit(bool on) { d_->edit = on; }
// Resets everything to SyntaxData's defaults: no object format, a minimum of 0 and the largest
// unsigned as maximum.
void MSyntax::clear() { *d_ = mh::SyntaxData(); }
