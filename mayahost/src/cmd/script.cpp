// MGlobal's script entry points: MEL through the host interpreter, Python through the recorder.
#include <maya/MGlobal.h>

#include "cmd/runtime.h"

#include <sstream>

namespace {

// Pairs the overall MEL status with the result of the last command that succeeded.
struct Run {
    MStatus status;
    mh::CommandResult result;
};

// With display off, echo and error lines go to a local stream and are discarded; with display on,
// results are echoed to standard output. keepGoing stays false, so the first failing statement
// ends the run.
Run runMel(const MString& command, bool displayEnabled, bool undoEnabled) {
    mh::MelOptions o;
    o.undoEnabled = undoEnabled;
    o.echoResults = displayEnabled;
    std::ostringstream quiet;
    if (!displayEnabled)
        o.out = &quiet;
    mh::MelOutcome out = mh::executeMel(command.asChar(), o);
    return Run{out.status, out.lastResult};
}

MStatus fail() { return MStatus::kFailure; }

} // namespace

MStatus MGlobal::executeCommand(const MString& command, bool displayEnabled, bool undoEnabled) {
    return runMel(command, displayEnabled, undoEnabled).status;
}

MStatus MGlobal::executeCommand(const MString& command, int& result, bool displayEnabled, bool undoEnabled) {
    Run r = runMel(command, displayEnabled, undoEnabled);
    if (!r.status)
        return r.status;
    // An Int result is used as it is, while a Double is truncated toward zero by the cast, so 2.9
    // gives 2; any other type fails even though the MEL itself succeeded.
    if (r.result.type == mh::CommandResult::Int && !r.result.ints.empty()) {
        result = static_cast<int>(r.result.ints[0]);
    } else if (r.result.type == mh::CommandResult::Double && !r.result.doubles.empty()) {
        result = static_cast<int>(r.result.doubles[0]);
    } else {
        return fail();
    }
    return r.status;
}

MStatus MGlobal::executeCommand(const MString& command, MIntArray& result, bool displayEnabled, bool undoEnabled) {
    Run r = runMel(command, displayEnabled, undoEnabled);
    if (!r.status)
        return r.status;
    // Only integer-typed results qualify; a Double result fails instead of being converted, unlike
    // the scalar double overload.
    if (r.result.type != mh::CommandResult::Int && r.result.type != mh::CommandResult::IntArray)
        return fail();
    result.clear();
    for (long long v : r.result.ints)
        result.append(static_cast<int>(v));
    return r.status;
}

MStatus MGlobal::executeCommand(const MString& command, double& result, bool displayEnabled, bool undoEnabled) {
    Run r = runMel(command, displayEnabled, undoEnabled);
    if (!r.status)
        return r.status;
    // Checks the vectors rather than the type, preferring doubles and then ints; a String result
    // leaves both empty and fails.
    if (!r.result.doubles.empty()) {
        result = r.result.doubles[0];
    } else if (!r.result.ints.empty()) {
        result = static_cast<double>(r.result.ints[0]);
    } else {
        return fail();
    }
    return r.status;
}

MStatus MGlobal::executeCommand(const MString& command, MDoubleArray& result, bool displayEnabled, bool undoEnabled) {
    Run r = runMel(command, displayEnabled, undoEnabled);
    if (!r.status)
        return r.status;
    // result is cleared before the type check, so a result of the wrong type still leaves it
    // empty.
    result.clear();
    if (r.result.type == mh::CommandResult::Double || r.result.type == mh::CommandResult::DoubleArray) {
        for (double v : r.result.doubles)
            result.append(v);
    } else if (r.result.type == mh::CommandResult::Int || r.result.type == mh::CommandResult::IntArray) {
        for (long long v : r.result.ints)
            result.append(static_cast<double>(v));
    } else {
        return fail();
    }
    return r.status;
}

MStatus MGlobal::executeCommand(const MString& command, MString& result, bool displayEnabled, bool undoEnabled) {
    Run r = runMel(command, displayEnabled, undoEnabled);
    if (!r.status)
        return r.status;
    // Every result type goes through CommandResult::text, so an IntArray {1,2} becomes "1 2" and
    // None becomes an empty string.
    result = MString(r.result.text().c_str());
    return r.status;
}

MStatus MGlobal::executeCommand(const MString& command, MStringArray& result, bool displayEnabled, bool undoEnabled) {
    Run r = runMel(command, displayEnabled, undoEnabled);
    if (!r.status)
        return r.status;
    result.clear();
    // String results are copied item by item; numeric results become one element holding their
    // space-joined text, and None leaves the array empty.
    if (r.result.type == mh::CommandResult::String || r.result.type == mh::CommandResult::StringArray) {
        for (const std::string& s : r.result.strings)
            result.append(MString(s.c_str()));
    } else if (r.result.type != mh::CommandResult::None) {
        result.append(MString(r.result.text().c_str()));
    }
    return r.status;
}

MString MGlobal::executeCommandStringResult(const MString& command, bool displayEnabled, bool undoEnabled,
                                            MStatus* ReturnStatus) {
    // The text is returned even on failure and comes from the last command that succeeded before
    // it.
    Run r = runMel(command, displayEnabled, undoEnabled);
    if (ReturnStatus)
        *ReturnStatus = r.status;
    return MString(r.result.text().c_str());
}

// Runs with undo recording off, so the command never enters the undo queue.
MStatus MGlobal::executeCommandOnIdle(const MString& command, bool displayEnabled) {
    // The headless host has no idle loop: the command runs now.
    return executeCommand(command, displayEnabled, false);
}

MStatus MGlobal::sourceFile(const MString& fileName) {
    // Wraps the file name in double quotes and runs a MEL source statement through the same path
    // as any other command text.
    return executeCommand(MString("source ") + MString(("\"" + std::string(fileName.asChar()) + "\"").c_str()));
}

// There is no Python interpreter in the headless host: each line is recorded (the
// `pythonCallLog` command lists them) and the stylus query answers the value set with
// `stylusIntensity`. Anything else runs as a no-op that succeeds with an empty result.
MStatus MGlobal::executePythonCommand(const MString& command, bool, bool) {
    mh::PythonLog::get().run(command.asChar());
    return MStatus::kSuccess;
}

MStatus MGlobal::executePythonCommand(const MString& command, int& result, bool, bool) {
    MString text(mh::PythonLog::get().run(command.asChar()).c_str());
    // The recorder's empty answer is not an integer, so this overload fails for every line except
    // the stylus query, and that answer passes only when it prints without a fraction, such as 1.0
    // as "1".
    if (!text.isInt())
        return MStatus::kFailure;
    result = text.asInt();
    return MStatus::kSuccess;
}

MStatus MGlobal::executePythonCommand(const MString& command, MIntArray& result, bool, bool) {
    MString text(mh::PythonLog::get().run(command.asChar()).c_str());
    result.clear();
    // An empty answer succeeds with an empty array, unlike the scalar overload, which fails on it.
    if (text.length() == 0)
        return MStatus::kSuccess;
    if (!text.isInt())
        return MStatus::kFailure;
    result.append(text.asInt());
    return MStatus::kSuccess;
}

MStatus MGlobal::executePythonCommand(const MString& command, double& result, bool, bool) {
    MString text(mh::PythonLog::get().run(command.asChar()).c_str());
    // Fails on the empty answer, so only the stylus query yields a value here.
    if (!text.isDouble())
        return MStatus::kFailure;
    result = text.asDouble();
    return MStatus::kSuccess;
}

MStatus MGlobal::executePythonCommand(const MString& command, MDoubleArray& result, bool, bool) {
    MString text(mh::PythonLog::get().run(command.asChar()).c_str());
    result.clear();
    if (text.length() == 0)
        return MStatus::kSuccess;
    if (!text.isDouble())
        return MStatus::kFailure;
    result.append(text.asDouble());
    return MStatus::kSuccess;
}

MStatus MGlobal::executePythonCommand(const MString& command, MString& result, bool, bool) {
    result = MString(mh::PythonLog::get().run(command.asChar()).c_str());
    return MStatus::kSuccess;
}

MStatus MGlobal::executePythonCommand(const MString& command, MStringArray& result, bool, bool) {
    MString text(mh::PythonLog::get().run(command.asChar()).c_str());
    result.clear();
    // An empty answer leaves the array empty; otherwise the array holds that one answer string.
    if (text.length() > 0)
        result.append(text);
    return MStatus::kSuccess;
}

MString MGlobal::executePythonCommandStringResult(const MString& command, bool, bool, MStatus* ReturnStatus) {
    // Always reports success, even for lines the recorder gives no answer to.
    if (ReturnStatus)
        *ReturnStatus = MStatus::kSuccess;
    return MString(mh::PythonLog::get().run(command.asChar()).c_str());
}

MStatus MGlobal::executePythonCommandOnIdle(const MString& command, bool displayEnabled) {
    // Runs immediately, passing displayEnabled through as the display flag with undo off; the
    // overload it calls ignores both.
    return executePythonCommand(command, displayEnabled, false);
}
