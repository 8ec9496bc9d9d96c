#ifndef MAYAHOST_MSTRING_H
#define MAYAHOST_MSTRING_H
#include <iosfwd>
#include <string>

class MStringArray;
class MStatus;

// A UTF-8 string with Maya's string API.
class MString {
public:
    MString() = default;
    MString(const char* text);
    MString(const char* text, int byteLength);
    MString(const MString& other) = default;
    MString(MString&& other) noexcept = default;
    ~MString() = default;

    MString& operator=(const MString& other) = default;
    MString& operator=(MString&& other) noexcept = default;
    MString& operator=(const char* text);
    MString& operator=(int value);
    MString& operator=(double value);

    MString& operator+=(const MString& other);
    MString& operator+=(const char* text);
    MString& operator+=(double value);
    MString& operator+=(int value);
    MString& operator+=(unsigned int value);
    MString& operator+=(float value);

    MString operator+(const MString& other) const;
    MString operator+(const char* text) const;
    MString operator+(double value) const;
    MString operator+(int value) const;
    MString operator+(unsigned int value) const;

    bool operator==(const MString& other) const { return s_ == other.s_; }
    bool operator==(const char* other) const;
    bool operator!=(const MString& other) const { return s_ != other.s_; }
    bool operator!=(const char* other) const;
    bool operator<(const MString& other) const { return s_ < other.s_; }
    bool operator>(const MString& other) const { return s_ > other.s_; }

    const char* asChar() const { return s_.c_str(); }
    const char* asUTF8() const { return s_.c_str(); }
    const char* asChar(int& byteLength) const;

    // Number of bytes of the UTF-8 text.
    unsigned int length() const { return static_cast<unsigned int>(s_.size()); }
    // Number of characters (code points).
    unsigned int numChars() const;
    void clear() { s_.clear(); }

    MString& set(const char* text);
    MString& set(double value);
    MString& set(double value, int precision);
    MString& setUTF8(const char* text) { return set(text); }

    int asInt() const;
    short asShort() const;
    unsigned int asUnsigned() const;
    float asFloat() const;
    double asDouble() const;
    bool isInt() const;
    bool isShort() const;
    bool isUnsigned() const;
    bool isFloat() const;
    bool isDouble() const;

    // Byte index of the first or last occurrence of c, -1 if absent.
    int index(char c) const;
    int rindex(char c) const;
    // Character index of the first or last occurrence, -1 if absent.
    int indexW(const MString& text) const;
    int indexW(char c) const;
    int rindexW(const MString& text) const;
    int rindexW(char c) const;

    // Splits at every occurrence of c; empty pieces are dropped as in Maya.
    MStatus split(char c, MStringArray& result) const;
    // Inclusive byte range [start, end].
    MString substring(int start, int end) const;
    // Inclusive character range [start, end].
    MString substringW(int start, int end) const;
    MString toUpperCase() const;
    MString toLowerCase() const;

    // Replaces every (or the first) occurrence of match by replacement.
    MStatus substitute(const MString& match, const MString& replacement);
    MStatus substituteFirst(const MString& match, const MString& replacement);

    // Sets this string to fmt with ^1s .. ^9s replaced by the arguments; "^^" gives "^".
    MStatus format(const MString& fmt, const MString& arg1 = MString(), const MString& arg2 = MString(),
                   const MString& arg3 = MString(), const MString& arg4 = MString(), const MString& arg5 = MString(),
                   const MString& arg6 = MString(), const MString& arg7 = MString(), const MString& arg8 = MString(),
                   const MString& arg9 = MString());

    friend std::ostream& operator<<(std::ostream& os, const MString& s);
    friend MString operator+(const char* a, const MString& b);

private:
    std::string s_;
};

#endif
