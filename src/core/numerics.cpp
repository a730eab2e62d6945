// SPDX-License-Identifier: MIT
#include "core/numerics.h"

#include <cmath>
#include <limits>

namespace velmora {

// Turns doubles into integers and wrapped angles under fixed rules for awkward input. Both integer
// conversions limit the value before casting, as an out-of-range cast is undefined, and NaN
// becomes 0. wrapDegrees180 builds on wrapDegrees360.
std::int64_t roundHalfEven(double v) {
    if (!std::isfinite(v)) return 0;
    constexpr double kMax = 9.0e18;
    if (v > kMax) return static_cast<std::int64_t>(kMax);
    if (v < -kMax) return static_cast<std::int64_t>(-kMax);
    double r = std::nearbyint(v);  // default FE_TONEAREST is half-to-even
    // Settles ties whatever the rounding mode: 2.5 floors to even 2, while 3.5 floors to odd 3 and
    // becomes 4.
    if (std::fabs(v - std::trunc(v)) == 0.5) {
        double lo = std::floor(v);
        r = (std::fmod(lo, 2.0) == 0.0) ? lo : lo + 1.0;
    }
    return static_cast<std::int64_t>(r);
}

std::int32_t truncToInt32(double v) {
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

double wrapDegrees360(double a) {
    double r = std::fmod(a, 360.0);
    if (r < 0) r += 360.0;
    // A tiny negative remainder plus 360 can round to exactly 360, which belongs at 0.
    if (r >= 360.0) r -= 360.0;
    return r;
}

double wrapDegrees180(double a) {
    double r = wrapDegrees360(a);
    return r > 180.0 ? r - 360.0 : r;
}

}  // namespace velmora
