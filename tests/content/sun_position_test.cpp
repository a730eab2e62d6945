// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>

#include "content/sun_position.h"
#include "scene/globe_bake.h"

namespace velmora {
namespace {

constexpr double kDay = 86400;

// Seconds since the Unix epoch for a Julian day.
double epochOfJulianDay(double jd) { return (jd - 2440587.5) * kDay; }

}  // namespace

TEST(SunPosition, MatchesPublishedWorkedExamples) {
    // The Sun on 1992 October 13.0: right ascension 13h13m31.4s, declination -7 deg 47' 06".
    SunPosition s = realSunPosition(epochOfJulianDay(2448908.5));
    EXPECT_NEAR(s.rightAscension, 198.38083, 0.01);
    EXPECT_NEAR(s.declination, -7.78507, 0.01);
    // Mean sidereal time at Greenwich on 1987 April 10: 13h10m46.3668s at 0h UT,
    // 8h34m57.0896s at 19h21m00s UT.
    EXPECT_NEAR(greenwichMeanSiderealTime(epochOfJulianDay(2446895.5)), 197.693195, 1e-4);
    EXPECT_NEAR(greenwichMeanSiderealTime(epochOfJulianDay(2446895.5) + 19 * 3600 + 21 * 60), 128.7378734, 1e-4);
}

TEST(SunPosition, SubsolarPointAtSolsticesEquinoxAndLargestEquationOfTime) {
    // Declination and the equation of time as the solar tables give them; the subsolar
    // longitude is -15 degrees per hour from noon, less the equation of time.
    struct Case {
        const char* when;
        double epoch, latitude, equationOfTimeMinutes, utcHours;
    } cases[] = {
        {"2026-12-21T20:00Z", 1797883200, -23.44, 1.77, 20},
        {"2026-06-21T12:00Z", 1782043200, 23.44, -1.80, 12},
        {"2026-03-20T12:00Z", 1774008000, -0.04, -7.46, 12},
        {"2026-11-03T12:00Z", 1793707200, -15.15, 16.45, 12},
    };
    for (const Case& c : cases) {
        SunPosition s = realSunPosition(c.epoch);
        double longitude = -15.0 * (c.utcHours - 12.0 + c.equationOfTimeMinutes / 60.0);
        EXPECT_NEAR(s.subsolarLatitude, c.latitude, 0.2) << c.when;
        EXPECT_NEAR(s.subsolarLongitude, longitude, 0.3) << c.when;
    }
}

TEST(SunPosition, LongitudeStaysInHalfOpenRangeAcrossTheDateLine) {
    // Near 00:00 UTC the Sun is over the date line: just east of it on 21 December (the
    // equation of time is positive), just west on 21 June.
    SunPosition december = realSunPosition(1797811200);  // 2026-12-21T00:00Z
    SunPosition june = realSunPosition(1782000000);      // 2026-06-21T00:00Z
    EXPECT_NEAR(december.subsolarLongitude, 179.56, 0.3);
    EXPECT_NEAR(june.subsolarLongitude, -179.55, 0.3);
    for (double t = 1782000000; t < 1782000000 + 2 * kDay; t += 600) {
        double lon = realSunPosition(t).subsolarLongitude;
        EXPECT_GT(lon, -180.0);
        EXPECT_LE(lon, 180.0);
    }
}

TEST(SunPosition, MovesSmoothlyThroughALeapDayAndAcrossCenturies) {
    // 2024-02-28T12:00Z to 2024-03-01T12:00Z in steps of a day: the declination climbs about
    // 0.4 degree a day and the noon longitude drifts by seconds of the equation of time.
    double feb28 = 1709121600;
    for (int d = 0; d < 2; ++d) {
        SunPosition a = realSunPosition(feb28 + d * kDay), b = realSunPosition(feb28 + (d + 1) * kDay);
        EXPECT_NEAR(b.declination - a.declination, 0.39, 0.03);
        EXPECT_NEAR(b.subsolarLongitude, a.subsolarLongitude, 0.1);
    }
    // The greatest declination of a year is the obliquity of its time: 23.446 in 1950, 23.424 in 2100.
    struct Year {
        double juneFirst, obliquity;
    } years[] = {{-618105600, 23.446}, {4115491200, 23.424}};
    for (const Year& y : years) {
        double most = 0;
        for (int d = 0; d < 40; ++d) most = std::max(most, realSunPosition(y.juneFirst + d * kDay).declination);
        EXPECT_NEAR(most, y.obliquity, 0.01);
    }
}

TEST(SunPosition, ClassicSunIsOnTheEquatorFacingTheTurn) {
    struct Case {
        double turn, longitude;
    } cases[] = {{0, 0}, {15, -15}, {-90, 90}, {-180, 180}, {180, 180}, {179.5, -179.5}};
    for (const Case& c : cases) {
        SunPosition s = classicSunPosition(c.turn);
        EXPECT_EQ(s.subsolarLatitude, 0.0);
        EXPECT_NEAR(s.subsolarLongitude, c.longitude, 1e-9) << c.turn;
    }
}

TEST(SunPosition, WinterPoleDarkSummerPoleLit) {
    // At a pole the Sun's elevation is its declination.
    auto northPoleLights = [](double epoch) {
        return nightLightWeight(static_cast<float>(std::sin(realSunPosition(epoch).declination * 3.14159265358979 / 180)));
    };
    EXPECT_EQ(northPoleLights(1797883200), 1.0f);  // 2026-12-21T20:00Z
    EXPECT_EQ(northPoleLights(1782043200), 0.0f);  // 2026-06-21T12:00Z
}

}  // namespace velmora
