/*
 * Implements the host's base classes for plug-in commands, tool commands, contexts and context
 * commands; most virtuals are defaults that succeed, while undoIt and redoIt fail. Every command
 * result lives in the single CommandResult that currentResult() returns. setResult replaces it,
 * appendToResult grows it into an array, and the current*Result getters read it back only when its
 * stored type matches. A context makes its tool command through newToolCommand and tracks it.
 * doFinalize then either leaves that command with its context or, when it is undoable, hands
 * ownership to the undo queue under a label built from the finalized arguments.
 */
#include <maya/MArgParser.h>
#include <maya/MGlobal.h>
#include <maya/MPxCommand.h>
#include <maya/MPxContext.h>
#include <maya/MPxContextCommand.h>
#include <maya/MPxToolCommand.h>

#include "cmd/runtime.h"

using mh::CommandResult;
using mh::currentResult;

MPxCommand::MPxCommand() = default;
MPxCommand::~MPxCommand() = default;
// Base undo and redo do nothing and report failure, so only an override can make undo work.
MStatus MPxCommand::undoIt() { return MStatus::kFailure; }
MStatus MPxCommand::redoIt() { return MStatus::kFailure; }
bool MPxCommand::isUndoable() const { return undoable_; }
bool MPxCommand::hasSyntax() const { return true; }
MSyntax MPxCommand::syntax() const { return syntax_; }
bool MPxCommand::isHistoryOn() const { return historyOn_; }
MString MPxCommand::commandString() const { return commandString_; }
MStatus MPxCommand::setHistoryOn(bool state) {
    historyOn_ = state;
    return MStatus::kSuccess;
}
MStatus MPxCommand::setCommandString(const MString& name) {
    commandString_ = name;
    return MStatus::kSuccess;
}
void MPxCommand::setUndoable(bool state) { undoable_ = state; }

void MPxCommand::displayInfo(const MString& text) { MGlobal::displayInfo(text); }
void MPxCommand::displayWarning(const MString& text, bool) { MGlobal::displayWarning(text); }
void MPxCommand::displayError(const MString& text, bool) { MGlobal::displayError(text); }

namespace {

// Replaces the shared result with one scalar. clear() empties whatever was there, then only the
// vector matching type receives its single value, and the other two parameters are ignored. For
// example, setScalar(Double, 0, 2.5, {}) leaves doubles = {2.5} and ints empty.
void setScalar(CommandResult::Type type, long long i, double d, const std::string& s) {
    CommandResult& r = currentResult();
    r.clear();
    r.type = type;
    if (type == CommandResult::Int)
        r.ints.push_back(i);
    if (type == CommandResult::Double)
        r.doubles.push_back(d);
    if (type == CommandResult::String)
        r.strings.push_back(s);
}

// Appending turns the result into an array of the appended kind; a scalar of the same kind
// becomes the array's first element, a result of another kind is replaced.
CommandResult& arrayOf(CommandResult::Type arrayType) {
    CommandResult& r = currentResult();
    // Maps the array type to its scalar kind; anything other than IntArray or DoubleArray maps to
    // String.
    const CommandResult::Type scalar = arrayType == CommandResult::IntArray      ? CommandResult::Int
                                       : arrayType == CommandResult::DoubleArray ? CommandResult::Double
                                                                                 : CommandResult::String;
    // A scalar becomes a one-element array without copying, because its value already sits in the
    // matching vector.
    if (r.type == scalar) {
        r.type = arrayType;
    } else if (r.type == CommandResult::IntArray && arrayType == CommandResult::DoubleArray) {
        // An int array widened by a double append is converted rather than dropped: ints {1, 2}
        // plus 0.5 give doubles {1.0, 2.0, 0.5}.
        for (long long v : r.ints)
            r.doubles.push_back(static_cast<double>(v));
        r.ints.clear();
        r.type = arrayType;
    } else if (r.type != arrayType) {
        // Any other mismatch starts a fresh array, so appending an int to a DoubleArray begins a
        // new IntArray.
        r.clear();
        r.type = arrayType;
    }
    return r;
}

} // namespace

void MPxCommand::clearResult() { currentResult().clear(); }
// Unsigned values are widened to long long and stored intact, but currentIntResult later narrows
// them to int.
void MPxCommand::setResult(unsigned int val) { setScalar(CommandResult::Int, val, 0, {}); }
void MPxCommand::setResult(int val) { setScalar(CommandResult::Int, val, 0, {}); }
void MPxCommand::setResult(double val) { setScalar(CommandResult::Double, 0, val, {}); }
void MPxCommand::setResult(bool val) { setScalar(CommandResult::Int, val ? 1 : 0, 0, {}); }
void MPxCommand::setResult(const char* val) { setScalar(CommandResult::String, 0, 0, val ? val : ""); }
void MPxCommand::setResult(const MString& val) { setScalar(CommandResult::String, 0, 0, val.asChar()); }
// Array setters replace the result outright; an empty array still leaves an array-typed result.
void MPxCommand::setResult(const MIntArray& val) {
    CommandResult& r = currentResult();
    r.clear();
    r.type = CommandResult::IntArray;
    for (unsigned i = 0; i < val.length(); ++i)
        r.ints.push_back(val[i]);
}
void MPxCommand::setResult(const MDoubleArray& val) {
    CommandResult& r = currentResult();
    r.clear();
    r.type = CommandResult::DoubleArray;
    for (unsigned i = 0; i < val.length(); ++i)
        r.doubles.push_back(val[i]);
}
void MPxCommand::setResult(const MStringArray& val) {
    CommandResult& r = currentResult();
    r.clear();
    r.type = CommandResult::StringArray;
    for (unsigned i = 0; i < val.length(); ++i)
        r.strings.push_back(val[i].asChar());
}
// Appends go through arrayOf, so a scalar of the same kind is kept as element 0: setResult(3)
// followed by appendToResult(4) gives IntArray {3, 4}.
void MPxCommand::appendToResult(int val) { arrayOf(CommandResult::IntArray).ints.push_back(val); }
void MPxCommand::appendToResult(bool val) { arrayOf(CommandResult::IntArray).ints.push_back(val ? 1 : 0); }
void MPxCommand::appendToResult(double val) { arrayOf(CommandResult::DoubleArray).doubles.push_back(val); }
void MPxCommand::appendToResult(const char* val) {
    arrayOf(CommandResult::StringArray).strings.push_back(val ? val : "");
}
void MPxCommand::appendToResult(const MString& val) {
    arrayOf(CommandResult::StringArray).strings.push_back(val.asChar());
}
// An empty array still turns the result into a StringArray through arrayOf.
void MPxCommand::appendToResult(const MStringArray& val) {
    CommandResult& r = arrayOf(CommandResult::StringArray);
    for (unsigned i = 0; i < val.length(); ++i)
        r.strings.push_back(val[i].asChar());
}

bool MPxCommand::isCurrentResultArray() { return currentResult().isArray(); }
// Scalar and array forms of a kind report the same type, so isCurrentResultArray is needed to tell
// them apart; any other stored type reports kNoArg.
MPxCommand::MResultType MPxCommand::currentResultType() {
    switch (currentResult().type) {
    case CommandResult::Int:
    case CommandResult::IntArray: return kLong;
    case CommandResult::Double:
    case CommandResult::DoubleArray: return kDouble;
    case CommandResult::String:
    case CommandResult::StringArray: return kString;
    default: return kNoArg;
    }
}
// Succeeds only for a scalar Int result, so an IntArray fails even when it has elements. The long
// long is narrowed to int. On failure 0 is returned and st, when given, is set to kFailure.
int MPxCommand::currentIntResult(MStatus* st) {
    const CommandResult& r = currentResult();
    const bool ok = r.type == CommandResult::Int && !r.ints.empty();
    if (st)
        *st = ok ? MStatus::kSuccess : MStatus::kFailure;
    return ok ? static_cast<int>(r.ints[0]) : 0;
}
double MPxCommand::currentDoubleResult(MStatus* st) {
    const CommandResult& r = currentResult();
    const bool ok = r.type == CommandResult::Double && !r.doubles.empty();
    if (st)
        *st = ok ? MStatus::kSuccess : MStatus::kFailure;
    return ok ? r.doubles[0] : 0.0;
}
MString MPxCommand::currentStringResult(MStatus* st) {
    const CommandResult& r = currentResult();
    const bool ok = r.type == CommandResult::String && !r.strings.empty();
    if (st)
        *st = ok ? MStatus::kSuccess : MStatus::kFailure;
    return ok ? MString(r.strings[0].c_str()) : MString();
}
// Array getters fail and leave val untouched unless the result holds exactly this array type; a
// scalar does not count. On success val is cleared and refilled.
MStatus MPxCommand::getCurrentResult(MIntArray& val) {
    const CommandResult& r = currentResult();
    if (r.type != CommandResult::IntArray)
        return MStatus::kFailure;
    val.clear();
    for (long long v : r.ints)
        val.append(static_cast<int>(v));
    return MStatus::kSuccess;
}
MStatus MPxCommand::getCurrentResult(MDoubleArray& val) {
    const CommandResult& r = currentResult();
    if (r.type != CommandResult::DoubleArray)
        return MStatus::kFailure;
    val.clear();
    for (double v : r.doubles)
        val.append(v);
    return MStatus::kSuccess;
}
MStatus MPxCommand::getCurrentResult(MStringArray& val) {
    const CommandResult& r = currentResult();
    if (r.type != CommandResult::StringArray)
        return MStatus::kFailure;
    val.clear();
    for (const std::string& v : r.strings)
        val.append(MString(v.c_str()));
    return MStatus::kSuccess;
}

// ---------------------------------------------------------------- tool commands

MPxToolCommand::MPxToolCommand() = default;
MPxToolCommand::~MPxToolCommand() = default;
MStatus MPxToolCommand::doIt(const MArgList&) { return MStatus::kSuccess; }
MStatus MPxToolCommand::cancel() { return MStatus::kSuccess; }
MStatus MPxToolCommand::finalize() { return MStatus::kSuccess; }

// Builds the undo label by joining the finalized arguments with single spaces, so {"move", "-r",
// "1"} gives "move -r 1". An empty list falls back to commandString, which newToolCommand sets to
// the tool's name.
MStatus MPxToolCommand::doFinalize(MArgList& command) {
    std::string label;
    for (unsigned i = 0; i < command.length(); ++i) {
        if (i)
            label += ' ';
        label += command.asString(i).asChar();
    }
    if (label.empty())
        label = commandString().asChar();
    if (!isUndoable())
        return MStatus::kSuccess; // stays with its context until the next one
    // A tool command that no context made (a plug-in's own) is owned by its maker; only the
    // host's own ones move to the queue.
    if (!mh::untrackToolCommand(this))
        return MStatus::kFailure;
    // The queue takes ownership through unique_ptr, so after a successful return the caller must
    // not delete this command.
    mh::UndoQueue::get().push(std::unique_ptr<MPxCommand>(this), label);
    return MStatus::kSuccess;
}

// ---------------------------------------------------------------- contexts

MPxContext::MPxContext() = default;
// Releases the tool commands still tracked for this context, including a non-undoable one that
// doFinalize left here.
MPxContext::~MPxContext() { mh::releaseToolCommands(this); }
void MPxContext::toolOnSetup(MEvent&) {}
void MPxContext::toolOffCleanup() {}
MStatus MPxContext::doPress(MEvent&) { return MStatus::kSuccess; }
MStatus MPxContext::doRelease(MEvent&) { return MStatus::kSuccess; }
MStatus MPxContext::doDrag(MEvent&) { return MStatus::kSuccess; }
MStatus MPxContext::doPtrMoved(MEvent&) { return MStatus::kSuccess; }
MStatus MPxContext::doPress(MEvent&, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) {
    return MStatus::kSuccess;
}
MStatus MPxContext::doRelease(MEvent&, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) {
    return MStatus::kSuccess;
}
MStatus MPxContext::doDrag(MEvent&, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) {
    return MStatus::kSuccess;
}
MStatus MPxContext::doPtrMoved(MEvent&, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) {
    return MStatus::kSuccess;
}
MStatus MPxContext::drawFeedback(MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) {
    return MStatus::kSuccess;
}
void MPxContext::getClassName(MString& name) const { name = MString(); }
MStatus MPxContext::setTitleString(const MString& str) {
    title_ = str;
    return MStatus::kSuccess;
}
MString MPxContext::titleString() const { return title_; }

// Returns null when the context has no entry, when the entry has no tool creator, or when the
// creator returns null. Any tool commands already tracked for this context are released before the
// new one is made.
MPxToolCommand* MPxContext::newToolCommand() {
    if (!entry_ || !entry_->toolCreate)
        return nullptr;
    mh::releaseToolCommands(this);
    auto* cmd = static_cast<MPxToolCommand*>(entry_->toolCreate());
    if (!cmd)
        return nullptr;
    // Naming the command after the tool gives doFinalize a label when it receives no arguments.
    cmd->setCommandString(MString(entry_->toolName.c_str()));
    // Tracking is what allows doFinalize to move the command to the undo queue, because
    // untrackToolCommand refuses an untracked one.
    mh::trackToolCommand(cmd, this);
    return cmd;
}

MPxContextCommand::MPxContextCommand() = default;
MPxContextCommand::~MPxContextCommand() = default;
MStatus MPxContextCommand::doEditFlags() { return MStatus::kSuccess; }
MStatus MPxContextCommand::doQueryFlags() { return MStatus::kSuccess; }
MStatus MPxContextCommand::appendSyntax() { return MStatus::kSuccess; }
MSyntax MPxContextCommand::syntax() const { return syntax_; }
MArgParser* MPxContextCommand::parser() { return parser_; }
