#pragma once

// Reading numbers out of the text that commands and scripts pass in.

#include <cstdint>
#include <string>
#include <vector>

namespace velane {

// The parts of a text between commas ("" gives one empty part).
std::vector<std::string> splitComma(const std::string& text);

// The whole text as one finite number; white space around it is allowed.
bool readFinite(const std::string& text, double& out);

// The whole text as one decimal integer: an optional sign and digits, with
// white space (as std::isspace) allowed around it. False for anything else
// (blank text, trailing characters, a value that does not fit) and `out` is
// then unspecified.
bool readInteger(const std::string& text, int64_t& out);
// The same, for values that fit 32 bits.
bool readInteger(const std::string& text, int32_t& out);

} // namespace velane
