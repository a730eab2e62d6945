// SPDX-License-Identifier: MIT
#pragma once

namespace velmora {

// Monotonic seconds and a short yield: the port's real clock, or the null platform's
// simulated one, which advances only when told (or when it is asked to sleep).
class TimeSource {
public:
    virtual ~TimeSource() = default;
    // Seconds since an arbitrary origin; never goes back.
    virtual double now() = 0;
    // Gives up the processor for about ms milliseconds (0 or less: returns at once).
    virtual void sleepMs(int ms) = 0;
};

}  // namespace velmora
