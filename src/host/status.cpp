/*
 * Turns a failed MStatus into a thrown StatusException with its code, and that code back into an
 * MStatus.
 */
#include "host/status.h"

namespace velane {

void throwIfFailed(const MStatus& status, const std::string& message) {
    if (!status)
        throw StatusException(static_cast<int>(status.statusCode()), message);
}

MStatus toStatus(const StatusException& e) { return MStatus(static_cast<MStatus::MStatusCode>(e.codeValue())); }

} // namespace velane
