// Running MEL in the stand-in from a benchmark, and the clock in seconds.
#pragma once

#include "cmd/runtime.h"

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>

namespace bench {

// Runs `text`; a failure prints the command and its first error and returns false.
inline bool mel(const std::string& text) {
    mh::MelOptions o;
    std::ostringstream out;
    o.out = &out;
    const mh::MelOutcome r = mh::executeMel(text, o);
    if (!r.status)
        std::fprintf(stderr, "%s: %s\n", text.c_str(), r.firstError.c_str());
    return static_cast<bool>(r.status);
}

inline double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

} // namespace bench
