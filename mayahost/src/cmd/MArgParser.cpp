/*
 * Parses an argument list against a syntax once, in the constructor, into an mh::ParsedArgs owned
 * by p_, and every query reads from that result. A failed parse shows the error and leaves p_
 * null, after which queries report failure or return defaults. Flag arguments are read from the
 * flag's first use and command arguments by position. The get* overloads wrap the value-returning
 * readers and write result only on success. MArgDatabase adds selection-list forms that resolve
 * names through MSelectionList::add.
 */
#include <maya/MArgDatabase.h>
#include <maya/MArgParser.h>
#include <maya/MGlobal.h>
#include <maya/MSelectionList.h>

#include "cmd/args.h"

#include <climits>

using mh::Arg;

namespace {

// Reads only the first use of the flag; later uses of a multi-use flag are reached through
// getFlagArgumentList. A null parser, an unused flag or an index past that use's arguments all
// give kInvalidParameter.
const Arg* flagArg(const mh::ParsedArgs* p, const char* flag, unsigned index, MStatus* st) {
    const std::vector<mh::FlagUse>* uses = p ? p->uses(flag) : nullptr;
    if (!uses || uses->empty() || index >= uses->front().args.size()) {
        if (st)
            *st = MStatus::kInvalidParameter;
        return nullptr;
    }
    if (st)
        *st = MStatus::kSuccess;
    return &uses->front().args[index];
}

const Arg* commandArg(const mh::ParsedArgs* p, unsigned index, MStatus* st) {
    if (!p || index >= p->commandArgs.size()) {
        if (st)
            *st = MStatus::kInvalidParameter;
        return nullptr;
    }
    if (st)
        *st = MStatus::kSuccess;
    return &p->commandArgs[index];
}

// Leaves st as the lookup set it unless the conversion fails. A null Arg gives false.
bool readBool(const Arg* a, MStatus* st) {
    bool v = false;
    if (a && !a->toBool(v) && st)
        *st = MStatus::kInvalidParameter;
    return v;
}
// Values outside the int range fail and give 0, the same rule as MArgList::asInt.
int readInt(const Arg* a, MStatus* st) {
    long long v = 0;
    if (a && (!a->toInt(v) || v < INT_MIN || v > INT_MAX)) {
        if (st)
            *st = MStatus::kInvalidParameter;
        return 0;
    }
    return static_cast<int>(v);
}
double readDouble(const Arg* a, MStatus* st) {
    double v = 0.0;
    if (a && !a->toDouble(v) && st)
        *st = MStatus::kInvalidParameter;
    return v;
}
// Performs no conversion, so the status comes only from the lookup; any kind's text is returned as
// is.
MString readString(const Arg* a) { return a ? MString(a->text.c_str()) : MString(); }

} // namespace

MArgParser::MArgParser() = default;

// On failure the error text is both attached to the returned status and shown through
// MGlobal::displayError. p_ is then dropped so later queries see an unparsed state.
MArgParser::MArgParser(const MSyntax& syntax, const MArgList& argList, MStatus* ReturnStatus) : p_(new mh::ParsedArgs) {
    std::string error;
    MStatus st = mh::parseArgs(syntax.data(), argList.data(), *p_, error);
    if (!st) {
        st.setErrorString(MString(error.c_str()));
        MGlobal::displayError(MString(error.c_str()));
        p_.reset();
    }
    if (ReturnStatus)
        *ReturnStatus = st;
}

// Deep-copies the parsed result, so a parser that failed copies as another failed parser.
MArgParser::MArgParser(const MArgParser& other) : p_(other.p_ ? new mh::ParsedArgs(*other.p_) : nullptr) {}
MArgParser& MArgParser::operator=(const MArgParser& other) {
    if (this != &other)
        p_.reset(other.p_ ? new mh::ParsedArgs(*other.p_) : nullptr);
    return *this;
}
MArgParser::~MArgParser() = default;

bool MArgParser::isFlagSet(const char* flag, MStatus* st) const {
    // The status reports whether parsing succeeded, not whether the flag was found.
    if (st)
        *st = p_ ? MStatus::kSuccess : MStatus::kFailure;
    const std::vector<mh::FlagUse>* uses = p_ ? p_->uses(flag) : nullptr;
    return uses && !uses->empty();
}
bool MArgParser::isEdit(MStatus* st) const {
    if (st)
        *st = p_ ? MStatus::kSuccess : MStatus::kFailure;
    return p_ && p_->edit;
}
bool MArgParser::isQuery(MStatus* st) const {
    if (st)
        *st = p_ ? MStatus::kSuccess : MStatus::kFailure;
    return p_ && p_->query;
}
// Query and edit are stored as booleans, not in flags, so each adds one when set. For example, one
// flag plus query counts as 2.
unsigned int MArgParser::numberOfFlagsUsed() const {
    if (!p_)
        return 0;
    unsigned n = static_cast<unsigned>(p_->flags.size());
    return n + (p_->query ? 1 : 0) + (p_->edit ? 1 : 0);
}
// Gives 0 both for an unused flag and after a failed parse, with no status to tell the two apart.
unsigned int MArgParser::numberOfFlagUses(const char* flag) const {
    const std::vector<mh::FlagUse>* uses = p_ ? p_->uses(flag) : nullptr;
    return uses ? static_cast<unsigned>(uses->size()) : 0;
}

bool MArgParser::flagArgumentBool(const char* flag, unsigned int index, MStatus* st) const {
    return readBool(flagArg(p_.get(), flag, index, st), st);
}
int MArgParser::flagArgumentInt(const char* flag, unsigned int index, MStatus* st) const {
    return readInt(flagArg(p_.get(), flag, index, st), st);
}
double MArgParser::flagArgumentDouble(const char* flag, unsigned int index, MStatus* st) const {
    return readDouble(flagArg(p_.get(), flag, index, st), st);
}
MString MArgParser::flagArgumentString(const char* flag, unsigned int index, MStatus* st) const {
    return readString(flagArg(p_.get(), flag, index, st));
}

MStatus MArgParser::getFlagArgument(const char* flag, unsigned int index, bool& result) const {
    MStatus st;
    bool v = flagArgumentBool(flag, index, &st);
    if (st)
        result = v;
    return st;
}
MStatus MArgParser::getFlagArgument(const char* flag, unsigned int index, int& result) const {
    MStatus st;
    int v = flagArgumentInt(flag, index, &st);
    if (st)
        result = v;
    return st;
}
// There is no flagArgument reader for unsigned values, so the conversion happens here. Negative
// values and values above UINT_MAX fail; for example, -5 gives kInvalidParameter and result is
// left as it was.
MStatus MArgParser::getFlagArgument(const char* flag, unsigned int index, unsigned int& result) const {
    MStatus st;
    const Arg* a = flagArg(p_.get(), flag, index, &st);
    long long v = 0;
    if (a && (!a->toInt(v) || v < 0 || v > UINT_MAX))
        st = MStatus::kInvalidParameter;
    if (st)
        result = static_cast<unsigned>(v);
    return st;
}
MStatus MArgParser::getFlagArgument(const char* flag, unsigned int index, double& result) const {
    MStatus st;
    double v = flagArgumentDouble(flag, index, &st);
    if (st)
        result = v;
    return st;
}
MStatus MArgParser::getFlagArgument(const char* flag, unsigned int index, MString& result) const {
    MStatus st;
    MString v = flagArgumentString(flag, index, &st);
    if (st)
        result = v;
    return st;
}

// Unlike the flagArgument readers, i selects which use of the flag to read. args is replaced by a
// fresh list holding that use's arguments.
MStatus MArgParser::getFlagArgumentList(const char* flag, unsigned int i, MArgList& args) const {
    const std::vector<mh::FlagUse>* uses = p_ ? p_->uses(flag) : nullptr;
    if (!uses || i >= uses->size())
        return MStatus::kInvalidParameter;
    args = MArgList();
    args.data().args = (*uses)[i].args;
    return MStatus::kSuccess;
}

// Reports the stored position of the i-th use of the flag, with the same bounds rule as
// getFlagArgumentList.
MStatus MArgParser::getFlagArgumentPosition(const char* flag, unsigned int i, unsigned int& position) const {
    const std::vector<mh::FlagUse>* uses = p_ ? p_->uses(flag) : nullptr;
    if (!uses || i >= uses->size())
        return MStatus::kInvalidParameter;
    position = (*uses)[i].position;
    return MStatus::kSuccess;
}

bool MArgParser::commandArgumentBool(unsigned int index, MStatus* st) const {
    return readBool(commandArg(p_.get(), index, st), st);
}
int MArgParser::commandArgumentInt(unsigned int index, MStatus* st) const {
    return readInt(commandArg(p_.get(), index, st), st);
}
double MArgParser::commandArgumentDouble(unsigned int index, MStatus* st) const {
    return readDouble(commandArg(p_.get(), index, st), st);
}
MString MArgParser::commandArgumentString(unsigned int index, MStatus* st) const {
    return readString(commandArg(p_.get(), index, st));
}
MStatus MArgParser::getCommandArgument(unsigned int index, bool& result) const {
    MStatus st;
    bool v = commandArgumentBool(index, &st);
    if (st)
        result = v;
    return st;
}
MStatus MArgParser::getCommandArgument(unsigned int index, int& result) const {
    MStatus st;
    int v = commandArgumentInt(index, &st);
    if (st)
        result = v;
    return st;
}
MStatus MArgParser::getCommandArgument(unsigned int index, double& result) const {
    MStatus st;
    double v = commandArgumentDouble(index, &st);
    if (st)
        result = v;
    return st;
}
MStatus MArgParser::getCommandArgument(unsigned int index, MString& result) const {
    MStatus st;
    MString v = commandArgumentString(index, &st);
    if (st)
        result = v;
    return st;
}

// Returns object names only. After a failed parse it returns kFailure and leaves result untouched;
// otherwise result is cleared first.
MStatus MArgParser::getObjects(MStringArray& result) const {
    if (!p_)
        return MStatus::kFailure;
    result.clear();
    for (const std::string& s : p_->objectNames)
        result.append(MString(s.c_str()));
    return MStatus::kSuccess;
}

MArgDatabase::MArgDatabase() = default;
MArgDatabase::MArgDatabase(const MSyntax& syntax, const MArgList& argList, MStatus* ReturnStatus)
    : MArgParser(syntax, argList, ReturnStatus) {}
MArgDatabase::~MArgDatabase() = default;

// Reads the flag argument as a name and adds it to result without clearing it, so entries already
// in result remain.
MStatus MArgDatabase::getFlagArgument(const char* flag, unsigned int index, MSelectionList& result) const {
    MStatus st;
    MString name = flagArgumentString(flag, index, &st);
    if (!st)
        return st;
    return result.add(name);
}

MStatus MArgDatabase::getCommandArgument(unsigned int index, MSelectionList& result) const {
    MStatus st;
    MString name = commandArgumentString(index, &st);
    if (!st)
        return st;
    return result.add(name);
}

// Prefers the selection list the parser already resolved when it is non-empty. Otherwise it adds
// each object name in turn and stops at the first that fails, keeping the names added before it.
MStatus MArgDatabase::getObjects(MSelectionList& result) const {
    if (!p_)
        return MStatus::kFailure;
    result.clear();
    // objects may be null, so it is checked before its length is read.
    if (p_->objects && p_->objects->length() > 0) {
        result = *p_->objects;
        return MStatus::kSuccess;
    }
    for (const std::string& s : p_->objectNames) {
        MStatus st = result.add(MString(s.c_str()));
        if (!st)
            return st;
    }
    return MStatus::kSuccess;
}
