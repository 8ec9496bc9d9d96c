/*
 * Parses numbers from command text. skipSpace is applied before and after each number, and strtod
 * or strtoll must consume everything in between, so only surrounding white space is tolerated.
 */
#include "engine/text_values.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace velane {

namespace {

const char* skipSpace(const char* p) {
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    return p;
}

} // namespace

// "a,,b" gives "a", "", "b", and a trailing comma adds a final empty part.
std::vector<std::string> splitComma(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return parts;
}

bool readFinite(const std::string& text, double& out) {
    const char* begin = skipSpace(text.c_str());
    if (!*begin)
        return false;
    char* end = nullptr;
    // Values that overflow or parse as inf or nan are rejected by the finiteness check.
    out = std::strtod(begin, &end);
    return end != begin && *skipSpace(end) == '\0' && std::isfinite(out);
}

bool readInteger(const std::string& text, int64_t& out) {
    const char* begin = skipSpace(text.c_str());
    if (!*begin)
        return false;
    char* end = nullptr;
    // Cleared first so that an ERANGE left by an earlier call cannot fail this one.
    errno = 0;
    const long long value = std::strtoll(begin, &end, 10);
    if (end == begin || errno == ERANGE || *skipSpace(end) != '\0')
        return false;
    out = static_cast<int64_t>(value);
    return true;
}

// Parsed as 64 bits, then range-checked: "3000000000" parses but returns false.
bool readInteger(const std::string& text, int32_t& out) {
    int64_t value = 0;
    if (!readInteger(text, value) || value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max())
        return false;
    out = static_cast<int32_t>(value);
    return true;
}

} // namespace velane
