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
    f.scene.markers.push_back({{-0.5, 0, 0}, false});  // longitude -90 on the equator
    UpdateEarthTurn(f, {18, 0, 0});
    Vec3 w = f.scene.markerWorldPosition(0);
    EXPECT_NEAR(w.z, 0.5, 1e-9);
}

}  // namespace velmora
