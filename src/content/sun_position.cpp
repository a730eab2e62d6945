// SPDX-License-Identifier: MIT
#include "content/sun_position.h"

#include <cmath>

namespace velmora {
namespace {

// Works out where the Sun stands overhead, either from the time or from the globe's turn, in
// degrees. The timed route goes from seconds to days since J2000, then through mean longitude and
// anomaly to ecliptic longitude, right ascension and declination, and last takes sidereal time off
// to get the longitude. Nothing here keeps state, so calls may come in any order.
constexpr double kPi = 3.14159265358979323846;
constexpr double kRad = kPi / 180.0;
constexpr double kUnixEpochJulianDay = 2440587.5;
constexpr double kJ2000 = 2451545.0;

double wrap360(double deg) {
    // fmod keeps the sign of its input, so -30 stays -30 here and the next line lifts it to 330.
    double r = std::fmod(deg, 360.0);
    return r < 0 ? r + 360.0 : r + 0.0;  // + 0.0: -0 reads as 0
}

// Into (-180, 180], so the date line reads as +180 rather than -180.
double wrap180(double deg) {
    double r = wrap360(deg);
    return r > 180.0 ? r - 360.0 : r;
}

double daysSinceJ2000(double epochSeconds) { return epochSeconds / 86400.0 + kUnixEpochJulianDay - kJ2000; }

}  // namespace

double greenwichMeanSiderealTime(double epochSeconds) {
    return wrap360(280.46061837 + 360.98564736629 * daysSinceJ2000(epochSeconds));
}

SunPosition realSunPosition(double epochSeconds) {
    double n = daysSinceJ2000(epochSeconds);
    double meanLongitude = wrap360(280.460 + 0.9856474 * n);
    double meanAnomaly = wrap360(357.528 + 0.9856003 * n) * kRad;
    double eclipticLongitude = (meanLongitude + 1.915 * std::sin(meanAnomaly) + 0.020 * std::sin(2 * meanAnomaly)) * kRad;
    double obliquity = (23.439 - 0.0000004 * n) * kRad;

    SunPosition s;
    s.rightAscension =
        wrap360(std::atan2(std::cos(obliquity) * std::sin(eclipticLongitude), std::cos(eclipticLongitude)) / kRad);
    s.declination = std::asin(std::sin(obliquity) * std::sin(eclipticLongitude)) / kRad;
    s.subsolarLatitude = s.declination;
    s.subsolarLongitude = wrap180(s.rightAscension - greenwichMeanSiderealTime(epochSeconds));
    return s;
}

SunPosition classicSunPosition(double turnAngle) {
    SunPosition s;
    // The globe turning one way moves the Sun the other: a turn of 90 gives -90, and 180 stays
    // +180.
    s.subsolarLongitude = wrap180(-turnAngle);
    return s;
}

}  // namespace velmora
