// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>

namespace velmora {

// Nearest integer, halves to the even neighbour (the rounding the show's integer rules use).
std::int64_t roundHalfEven(double v);

// Rounds to single precision, as the stored 32-bit values of the show do.
inline float toSingle(double v) { return static_cast<float>(v); }

// Cuts towards zero; values beyond the 32-bit range saturate instead of invoking UB.
std::int32_t truncToInt32(double v);

// Float remainder into [0, 360).
double wrapDegrees360(double a);
// Into (-180, 180].
double wrapDegrees180(double a);

constexpr double kPi = 3.14159265358979323846;
constexpr double degToRad(double d) { return d * kPi / 180.0; }
constexpr double radToDeg(double r) { return r * 180.0 / kPi; }

}  // namespace velmora
