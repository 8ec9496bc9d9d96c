// MString and MStatus.
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>

namespace {

// Bytes are cast to unsigned char because passing a negative char, such as a UTF-8 byte, to
// isspace is undefined.
std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

// Whole text (surrounding blanks allowed) is an integer in range.
bool parseLong(const std::string& text, long long& out) {
    // After trimming, the rest of the text must be digits, so "12abc" and "" fail and " 12 "
    // passes.
    std::string t = trim(text);
    if (t.empty())
        return false;
    const char* begin = t.c_str();
    char* end = nullptr;
    // errno is reset because strtoll sets ERANGE on overflow but never clears it. Text beyond long
    // long range is therefore rejected.
    errno = 0;
    long long v = std::strtoll(begin, &end, 10);
    if (errno != 0 || end == begin || *end != '\0')
        return false;
    out = v;
    return true;
}

// Same whole-text rule as parseLong, but without a range check: "1e999" is accepted as infinity.
bool parseDouble(const std::string& text, double& out) {
    std::string t = trim(text);
    if (t.empty())
        return false;
    const char* begin = t.c_str();
    char* end = nullptr;
    double v = std::strtod(begin, &end);
    if (end == begin || *end != '\0')
        return false;
    out = v;
    return true;
}

// UTF-8 continuation bytes have the bit pattern 10xxxxxx.
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Byte offset of character index `ch` (may be the end).
size_t byteOfChar(const std::string& s, int ch) {
    // Each step skips a lead byte and its continuation bytes. Example: in "aéb" ('é' takes 2
    // bytes) character 2 starts at byte 3. Counting past the end yields s.size().
    size_t i = 0;
    int n = 0;
    while (i < s.size() && n < ch) {
        ++i;
        while (i < s.size() && isContinuation(static_cast<unsigned char>(s[i])))
            ++i;
        ++n;
    }
    return i;
}

// Counts lead bytes before the offset. Example: in "é!" byte 2 is character 1.
int charOfByte(const std::string& s, size_t byte) {
    int n = 0;
    for (size_t i = 0; i < byte && i < s.size(); ++i)
        if (!isContinuation(static_cast<unsigned char>(s[i])))
            ++n;
    return n;
}

std::string formatDouble(double v) {
    // Maya prints doubles with up to 10 significant digits, no trailing zeros.
    char buf[64];
    // Example outputs: 0.1 prints "0.1", 1e20 prints "1e+20" and pi prints "3.141592654".
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

} // namespace

// ---------------- MString ----------------

MString::MString(const char* text) : s_(text ? text : "") {}
// A null pointer or a negative length gives an empty string.
MString::MString(const char* text, int byteLength)
    : s_(text ? std::string(text, static_cast<size_t>(std::max(0, byteLength))) : std::string()) {}

MString& MString::operator=(const char* text) {
    s_ = text ? text : "";
    return *this;
}
MString& MString::operator=(int value) {
    s_ = std::to_string(value);
    return *this;
}
MString& MString::operator=(double value) {
    s_ = formatDouble(value);
    return *this;
}
MString& MString::operator+=(const MString& other) {
    s_ += other.s_;
    return *this;
}
MString& MString::operator+=(const char* text) {
    if (text)
        s_ += text;
    return *this;
}
MString& MString::operator+=(double value) {
    s_ += formatDouble(value);
    return *this;
}
MString& MString::operator+=(int value) {
    s_ += std::to_string(value);
    return *this;
}
MString& MString::operator+=(unsigned int value) {
    s_ += std::to_string(value);
    return *this;
}
// The float is widened before printing, so 0.1f prints as "0.1000000015".
MString& MString::operator+=(float value) {
    s_ += formatDouble(value);
    return *this;
}
MString MString::operator+(const MString& other) const {
    MString r(*this);
    r += other;
    return r;
}
MString MString::operator+(const char* text) const {
    MString r(*this);
    r += text;
    return r;
}
MString MString::operator+(double value) const {
    MString r(*this);
    r += value;
    return r;
}
MString MString::operator+(int value) const {
    MString r(*this);
    r += value;
    return r;
}
MString MString::operator+(unsigned int value) const {
    MString r(*this);
    r += value;
    return r;
}
MString operator+(const char* a, const MString& b) { return MString(a) + b; }

// A null pointer compares like the empty string.
bool MString::operator==(const char* other) const { return s_ == (other ? other : ""); }
bool MString::operator!=(const char* other) const { return !(*this == other); }

// The length is in bytes, not characters.
const char* MString::asChar(int& byteLength) const {
    byteLength = static_cast<int>(s_.size());
    return s_.c_str();
}

// Counts UTF-8 characters rather than bytes.
unsigned int MString::numChars() const { return static_cast<unsigned int>(charOfByte(s_, s_.size())); }

MString& MString::set(const char* text) { return *this = text; }
MString& MString::set(double value) { return *this = value; }
MString& MString::set(double value, int precision) {
    char buf[64];
    // Fixed-point notation with precision clamped to 0..30, e.g. set(3.14159, 2) gives "3.14".
    std::snprintf(buf, sizeof buf, "%.*f", std::max(0, std::min(precision, 30)), value);
    s_ = buf;
    return *this;
}

// Tries a whole-text integer first. Next is a whole-text decimal truncated toward zero ("3.9"
// gives 3). Last is the leading-digits prefix ("12abc" gives 12, "abc" gives 0).
int MString::asInt() const {
    long long v = 0;
    if (parseLong(s_, v))
        return static_cast<int>(v);
    double d = 0.0;
    if (parseDouble(s_, d))
        return static_cast<int>(d);
    return static_cast<int>(std::strtol(s_.c_str(), nullptr, 10));
}
short MString::asShort() const { return static_cast<short>(asInt()); }
unsigned int MString::asUnsigned() const { return static_cast<unsigned int>(std::strtoul(s_.c_str(), nullptr, 10)); }
float MString::asFloat() const { return static_cast<float>(asDouble()); }
// Parses only the leading number, so "2.5x" gives 2.5 and "x" gives 0.
double MString::asDouble() const { return std::strtod(s_.c_str(), nullptr); }
// "3.0" is not an int here, because the whole trimmed text must be an integer.
bool MString::isInt() const {
    long long v = 0;
    return parseLong(s_, v) && v >= INT_MIN && v <= INT_MAX;
}
bool MString::isShort() const {
    long long v = 0;
    return parseLong(s_, v) && v >= SHRT_MIN && v <= SHRT_MAX;
}
bool MString::isUnsigned() const {
    long long v = 0;
    return parseLong(s_, v) && v >= 0 && v <= static_cast<long long>(UINT_MAX);
}
bool MString::isDouble() const {
    double v = 0.0;
    return parseDouble(s_, v);
}
// Identical to isDouble: no float range check is made.
bool MString::isFloat() const { return isDouble(); }

// Returns a byte index, unlike the W variants.
int MString::index(char c) const {
    size_t p = s_.find(c);
    return p == std::string::npos ? -1 : static_cast<int>(p);
}
int MString::rindex(char c) const {
    size_t p = s_.rfind(c);
    return p == std::string::npos ? -1 : static_cast<int>(p);
}
// Searches by bytes, then converts the match offset to a character index.
int MString::indexW(const MString& text) const {
    size_t p = s_.find(text.s_);
    return p == std::string::npos ? -1 : charOfByte(s_, p);
}
int MString::indexW(char c) const { return indexW(MString(std::string(1, c).c_str())); }
int MString::rindexW(const MString& text) const {
    size_t p = s_.rfind(text.s_);
    return p == std::string::npos ? -1 : charOfByte(s_, p);
}
int MString::rindexW(char c) const { return rindexW(MString(std::string(1, c).c_str())); }

// Empty pieces are dropped, so "a,,b," gives {"a", "b"} and an empty string gives an empty array.
MStatus MString::split(char c, MStringArray& result) const {
    result.clear();
    std::string piece;
    for (char ch : s_) {
        if (ch == c) {
            if (!piece.empty())
                result.append(MString(piece.c_str(), static_cast<int>(piece.size())));
            piece.clear();
        } else {
            piece += ch;
        }
    }
    if (!piece.empty())
        result.append(MString(piece.c_str(), static_cast<int>(piece.size())));
    return MStatus::kSuccess;
}

// Byte indices with an inclusive end, which is clamped to the last byte. "hello".substring(1, 3)
// is "ell".
MString MString::substring(int start, int end) const {
    if (start < 0)
        start = 0;
    if (end >= static_cast<int>(s_.size()))
        end = static_cast<int>(s_.size()) - 1;
    if (end < start)
        return MString();
    return MString(s_.c_str() + start, end - start + 1);
}

// Character indices with an inclusive end. byteOfChar stops at the string's end, which clamps an
// end past the last character. "héllo".substringW(1, 2) is "él".
MString MString::substringW(int start, int end) const {
    if (start < 0)
        start = 0;
    if (end < start)
        return MString();
    size_t b = byteOfChar(s_, start);
    size_t e = byteOfChar(s_, end + 1);
    if (b >= s_.size())
        return MString();
    return MString(s_.c_str() + b, static_cast<int>(e - b));
}

// Only bytes below 0x80 change, so UTF-8 multi-byte characters pass through untouched.
MString MString::toUpperCase() const {
    MString r(*this);
    for (char& ch : r.s_)
        if (static_cast<unsigned char>(ch) < 0x80)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return r;
}

MString MString::toLowerCase() const {
    MString r(*this);
    for (char& ch : r.s_)
        if (static_cast<unsigned char>(ch) < 0x80)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return r;
}

MStatus MString::substitute(const MString& match, const MString& replacement) {
    // An empty match would be found at the same position forever, so it is rejected.
    if (match.s_.empty())
        return MStatus::kInvalidParameter;
    std::string out;
    size_t pos = 0;
    for (;;) {
        // The search resumes after each match in the original text, so inserted text is never
        // scanned again: replacing "a" with "aa" in "aa" gives "aaaa".
        size_t p = s_.find(match.s_, pos);
        if (p == std::string::npos)
            break;
        out.append(s_, pos, p - pos);
        out += replacement.s_;
        pos = p + match.s_.size();
    }
    out.append(s_, pos, std::string::npos);
    s_ = out;
    return MStatus::kSuccess;
}

MStatus MString::substituteFirst(const MString& match, const MString& replacement) {
    if (match.s_.empty())
        return MStatus::kInvalidParameter;
    size_t p = s_.find(match.s_);
    if (p != std::string::npos)
        s_.replace(p, match.s_.size(), replacement.s_);
    return MStatus::kSuccess;
}

MStatus MString::format(const MString& fmt, const MString& arg1, const MString& arg2, const MString& arg3,
                        const MString& arg4, const MString& arg5, const MString& arg6, const MString& arg7,
                        const MString& arg8, const MString& arg9) {
    const MString* args[9] = {&arg1, &arg2, &arg3, &arg4, &arg5, &arg6, &arg7, &arg8, &arg9};
    std::string out;
    const std::string& f = fmt.s_;
    // "^1s" through "^9s" insert an argument, and "^^" gives one caret. Any other caret is copied
    // as is. Example: "^1s+^2s=^^" with "a" and "b" gives "a+b=^". Arguments may repeat or go
    // unused.
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] == '^' && i + 1 < f.size()) {
            if (f[i + 1] == '^') {
                out += '^';
                ++i;
                continue;
            }
            if (f[i + 1] >= '1' && f[i + 1] <= '9' && i + 2 < f.size() && f[i + 2] == 's') {
                out += args[f[i + 1] - '1']->s_;
                i += 2;
                continue;
            }
        }
        out += f[i];
    }
    s_ = out;
    return MStatus::kSuccess;
}

std::ostream& operator<<(std::ostream& os, const MString& s) { return os << s.s_; }

// ---------------- MStatus ----------------

MString MStatus::errorString() const {
    // Custom error text takes precedence over the text for the code.
    if (errorText_.length() > 0)
        return errorText_;
    switch (code_) {
    case kSuccess: return "(kSuccess): No error";
    case kFailure: return "(kFailure): Unexpected Internal Failure";
    case kInsufficientMemory: return "(kInsufficientMemory): Insufficient Memory";
    case kInvalidParameter: return "(kInvalidParameter): Invalid Parameter";
    case kLicenseFailure: return "(kLicenseFailure): License Failure";
    case kUnknownParameter: return "(kUnknownParameter): Unknown Parameter";
    case kNotImplemented: return "(kNotImplemented): Not Implemented";
    case kNotFound: return "(kNotFound): Object not found";
    case kEndOfFile: return "(kEndOfFile): End of File";
    }
    return "(unknown status)";
}

void MStatus::perror(const char* text) const {
    // The message goes to standard error, prefixed only when the text is non-null and non-empty.
    if (text && *text)
        std::cerr << text << ": " << errorString() << std::endl;
    else
        std::cerr << errorString() << std::endl;
}

void MStatus::perror(const MString& text) const { perror(text.asChar()); }

std::ostream& operator<<(std::ostream& os, const MStatus& s) { return os << s.errorString(); }
