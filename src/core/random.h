// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>

namespace velmora {

// The process's one pseudo-random generator: x <- x * 134775813 + 1 (mod 2^32), starting at 0
// and never seeded from the clock, so the fallback sky and the flare rays are the same every run.
class ProcessRandom {
public:
    std::uint32_t state = 0;
    double next() {
        state = state * 134775813u + 1u;
        return static_cast<double>(state) / 4294967296.0;
    }
};

// The shared instance that the flares and the fallback stars draw from.
ProcessRandom& processRandom();

}  // namespace velmora
