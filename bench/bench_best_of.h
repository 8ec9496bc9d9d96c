// The best wall-clock time, in seconds, of several runs of a body.
#pragma once

#include <algorithm>
#include <chrono>

namespace bench {

template <typename Body>
double bestOf(int runs, Body body) {
    double best = 1e30;
    for (int r = 0; r < runs; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        body();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

} // namespace bench
