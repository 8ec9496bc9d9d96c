/*
 * Result of a host call: a status code plus optional error text, with kSuccess as the default.
 * Comparison looks at the code alone and ignores the text. Converting to bool is true only on
 * success. The CHECK macros print a failing status with the source file name through perror.
 */
#ifndef MAYAHOST_MSTATUS_H
#define MAYAHOST_MSTATUS_H
#include <iosfwd>
#include <maya/MString.h>

// Result of a host call: a code and an optional error text.
class MStatus {
public:
    enum MStatusCode {
        kSuccess = 0,
        kFailure = 1,
        kInsufficientMemory = 2,
        kInvalidParameter = 3,
        kLicenseFailure = 4,
        kUnknownParameter = 5,
        kNotImplemented = 6,
        kNotFound = 7,
        kEndOfFile = 8
    };

    MStatus() = default;
    // Implicit, so a function returning MStatus can write return MStatus::kFailure directly.
    MStatus(MStatusCode code) : code_(code) {}
    MStatus(const MStatus&) = default;
    MStatus& operator=(const MStatus&) = default;

    // Only codes are compared, so two failures with different texts are equal.
    bool operator==(const MStatus& other) const { return code_ == other.code_; }
    bool operator==(MStatusCode code) const { return code_ == code; }
    bool operator!=(const MStatus& other) const { return code_ != other.code_; }
    bool operator!=(MStatusCode code) const { return code_ != code; }
    // Not explicit, so if (status) holds on success, which is the opposite of error().
    operator bool() const { return code_ == kSuccess; }

    bool error() const { return code_ != kSuccess; }
    // Resets both the code and the text, so no stale message survives.
    void clear() {
        code_ = kSuccess;
        errorText_.clear();
    }
    MStatusCode statusCode() const { return code_; }
    MString errorString() const;
    void perror(const char* text = nullptr) const;
    void perror(const MString& text) const;

#ifdef MAYAHOST_INTERNAL
    // Maya sets a descriptive text on some failures; kept with the status.
    void setErrorString(const MString& text) { errorText_ = text; }
#endif

    friend std::ostream& operator<<(std::ostream& os, const MStatus& s);

private:
    MStatusCode code_ = kSuccess;
    MString errorText_;
};

// Evaluates its argument once into _maStat, prints it on failure and then carries on.
#define CHECK_MSTATUS(_status)                                                                                         \
    {                                                                                                                  \
        MStatus _maStat = (_status);                                                                                   \
        if (MStatus::kSuccess != _maStat) {                                                                            \
            _maStat.perror(__FILE__);                                                                                  \
        }                                                                                                              \
    }
// On failure also returns _retVal from the enclosing function, which must have a matching return
// type.
#define CHECK_MSTATUS_AND_RETURN(_status, _retVal)                                                                     \
    {                                                                                                                  \
        MStatus _maStat = (_status);                                                                                   \
        if (MStatus::kSuccess != _maStat) {                                                                            \
            _maStat.perror(__FILE__);                                                                                  \
            return (_retVal);                                                                                          \
        }                                                                                                              \
    }
// _status is expanded twice, once for the check and once for the return value, so pass a variable:
// with a call such as f(), a failure would run f a second time.
#define CHECK_MSTATUS_AND_RETURN_IT(_status) CHECK_MSTATUS_AND_RETURN((_status), (_status))

#endif
