#pragma once

// The plug-in's one error form and where it meets Maya.
//
// Every failure inside the plug-in is a velane::StatusException: a status code
// and a message. A failing MStatus becomes one through throwIfFailed; the entry
// points Maya calls (command doIt/redoIt, node initialize, plug-in load and
// unload) run their body through guardedCall, which turns the exception back
// into the MStatus Maya expects and shows its message the way that entry point
// shows text. An empty message means the status says it all: nothing is shown.

#include "engine/exceptions.h"

#include <maya/MStatus.h>

#include <exception>
#include <string>

namespace velane {

// Throws StatusException(status's code, message) when `status` failed.
void throwIfFailed(const MStatus& status, const std::string& message = std::string());

// The MStatus that carries the exception's code.
MStatus toStatus(const StatusException& e);

// Runs `body` (returning MStatus). A StatusException becomes its status, any
// other exception kFailure; a non-empty message goes to `show(message, status)`
// first. No exception leaves: Maya's callers must not see one.
template <class Body, class Show>
MStatus guardedCall(Body&& body, Show&& show) {
    try {
        return body();
    } catch (const StatusException& e) {
        const MStatus status = toStatus(e);
        if (*e.what())
            show(e.what(), status);
        return status;
    } catch (const std::exception& e) {
        const MStatus status(MStatus::kFailure);
        show(e.what(), status);
        return status;
    }
}

} // namespace velane
