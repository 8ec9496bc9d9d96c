#pragma once

#include <stdexcept>
#include <string>

namespace velane {

// The layer engine's own error: a message and nothing else.
class SkinLayerException : public std::runtime_error {
public:
    explicit SkinLayerException(const std::string& message) : std::runtime_error(message) {}
};

// Status codes carried by StatusException. The numbering matches the host's
// status codes, so the host side converts a code with a plain cast.
enum class StatusCode : int {
    kSuccess = 0,
    kFailure = 1,
    kInsufficientMemory = 2,
    kInvalidParameter = 3,
    kLicenseFailure = 4,
    kUnknownParameter = 5,
    kNotImplemented = 6,
    kNotFound = 7,
    kEndOfFile = 8,
};

// The plug-in's one error type: a host status code with its message. Thrown
// where a host call fails or an argument is wrong; the entry points Maya calls
// turn it into their returned status and shown text (host/status.h). An empty
// message means the status says it all and nothing is shown.
class StatusException : public std::runtime_error {
public:
    StatusException(StatusCode code, const std::string& message) : std::runtime_error(message), code_(code) {}
    StatusException(int code, const std::string& message)
        : std::runtime_error(message), code_(static_cast<StatusCode>(code)) {}

    StatusCode code() const { return code_; }
    int codeValue() const { return static_cast<int>(code_); }

private:
    StatusCode code_;
};

} // namespace velane
