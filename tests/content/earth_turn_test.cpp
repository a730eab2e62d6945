// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "content/earth_turn.h"

namespace velmora {

TEST(EarthTurn, AngleFromUtc) {
    struct Case {
        UtcTime t;
        float angle;
    } cases[] = {{{12, 0, 0}, 0.0f}, {{13, 0, 0}, 15.0f}, {{0, 0, 0}, -180.0f}, {{23, 59, 59}, 179.99583f},
                 {{18, 0, 0}, 90.0f}, {{6, 30, 0}, -82.5f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(earthTurnAngle(c.t), c.angle) << c.t.hour << ":" << c.t.minute;
}

TEST(EarthTurn, SetsAbsoluteNormalisedAngle) {
    MainForm f;
    UpdateEarthTurn(f, {13, 0, 0});
    EXPECT_DOUBLE_EQ(f.scene.globeTurnAngle, 15.0);
    UpdateEarthTurn(f, {13, 0, 0});
    EXPECT_DOUBLE_EQ(f.scene.globeTurnAngle, 15.0);
    UpdateEarthTurn(f, {0, 0, 0});
    EXPECT_DOUBLE_EQ(f.scene.globeTurnAngle, -180.0);
}

TEST(EarthTurn, SubsolarLongitudeFacesTheSun) {
    // The longitude under the sun (+Z) is -T: at 18:00 UTC that is 90 degrees west.
    MainForm f;
    // This point lies on the negative x axis at radius 0.5; the quarter turn must carry it to z =
    // 0.5.
    f.scene.markers.push_back({{-0.5, 0, 0}, false});  // longitude -90 on the equator
    UpdateEarthTurn(f, {18, 0, 0});
    Vec3 w = f.scene.markerWorldPosition(0);
    EXPECT_NEAR(w.z, 0.5, 1e-9);
}

}  // namespace velmora

namespace velmora {

TEST(EarthTurn, SkyModesPlaceTheSunAndTurnTheGlobe) {
    // 2026-12-21T20:00Z: the designed sun stands over 120 W on the equator; the real one over
    // the Tropic of Capricorn, the equation of time 1.8 minutes further west.
    const UtcTime t{20, 0, 0, 1797883200};
    MainForm f;
    UpdateSky(f, SkyMode::Real, t);
    SunPosition real = sceneSun(f.scene);
    EXPECT_NEAR(real.subsolarLatitude, -23.44, 0.2);
    EXPECT_NEAR(real.subsolarLongitude, -120.44, 0.3);
    EXPECT_LT(f.scene.light.flarePosition.y, 0) << "the flare stands where the Sun is, south of the equator";
    EXPECT_TRUE(f.scene.twilightNightLights);

    // Back to the designed sky: exactly what UpdateEarthTurn and the declared light give.
    UpdateSky(f, SkyMode::Classic, t);
    MainForm designed;
    UpdateEarthTurn(designed, t);
    EXPECT_EQ(f.scene.globeTurnAngle, designed.scene.globeTurnAngle);
    EXPECT_EQ(f.scene.light.flarePosition.y, designed.scene.light.flarePosition.y);
    EXPECT_EQ(f.scene.light.flarePosition.z, designed.scene.light.flarePosition.z);
    EXPECT_FALSE(f.scene.twilightNightLights);
    SunPosition classic = sceneSun(f.scene);
    EXPECT_EQ(classic.subsolarLatitude, 0.0);
    EXPECT_NEAR(classic.subsolarLongitude, -120.0, 1e-4);
}

}  // namespace velmora
