// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>

namespace velmora {

// Where the Sun stands for a moment, in degrees: its equatorial coordinates and the point of
// the Earth that has it overhead (east longitudes positive, in (-180, 180]).
struct SunPosition {
    double declination = 0;
    double rightAscension = 0;  // 0..360
    double subsolarLatitude = 0;
    double subsolarLongitude = 0;
};

// The Sun by the almanac's low-precision formulae (about 0.01 degree for 1950-2050, still
// within a few hundredths of a degree a century either side), the longitude from Greenwich
// mean sidereal time, so the equation of time is in it. Seconds since 1970-01-01T00:00:00Z,
// leap seconds ignored as the system clock does.
SunPosition realSunPosition(double epochSeconds);

// Greenwich mean sidereal time in degrees, 0..360.
double greenwichMeanSiderealTime(double epochSeconds);

// The designed sky's sun: on the equator over the longitude that faces it at the globe's turn.
SunPosition classicSunPosition(double turnAngle);

}  // namespace velmora
