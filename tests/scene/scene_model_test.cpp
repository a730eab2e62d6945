// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>

#include "core/numerics.h"
#include "scene/scene_model.h"

namespace velmora {

// Whole turns are taken off or added until the angle lies within -180..180: -195 + 360 = 165, and
// 540 - 360 = 180. Both ends stay as they are, so -180 and 180 are not folded into one value.
TEST(SceneModel, TurnAngleIsNormalised) {
    Scene s;
    struct Case {
        double in, out;
    } cases[] = {{-195, 165}, {165, 165}, {181, -179}, {-180, -180}, {540, 180}, {0, 0}};
    for (const Case& c : cases) {
        setTurnAngle(s, c.in);
        EXPECT_DOUBLE_EQ(s.globeTurnAngle, c.out) << c.in;
    }
}

TEST(SceneModel, HorizontalViewAngleFollowsFocalLength) {
    for (auto [w, h] : {std::pair{1024, 768}, std::pair{1920, 1080}, std::pair{652, 522}}) {
        Scene s;
        s.viewWidth = w;
        s.viewHeight = h;
        // A focal length tied to the width keeps the horizontal angle the same for each shape of
        // view; the height has no say in it.
        s.camera.focalLength = w / 10.0;
        Mat4 p = s.projectionMatrix();
        // The matrix's first element is the reciprocal of the half angle's tangent, here about
        // 1.51, which gives 33.5 degrees each side.
        double halfAngle = radToDeg(std::atan(1.0 / p.at(0, 0)));
        EXPECT_NEAR(2 * halfAngle, 66.97, 0.01) << w;
    }
    Scene s;
    s.viewWidth = 1280, s.viewHeight = 720;
    s.camera.focalLength = 128;
    EXPECT_NEAR(s.nearPlane(), 0.0756, 1e-4);
}

TEST(SceneModel, ProjectionAndMarkersTurnWithTheGlobe) {
    Scene s;
    s.viewWidth = 800, s.viewHeight = 600;
    s.camera.focalLength = 80;
    s.camera.azimuth = 0;
    s.camera.height = 0;
    // The globe's centre projects to the middle of the view.
    auto c = s.project({0, 0, 0});
    EXPECT_NEAR(c.x, 400, 1e-9);
    EXPECT_NEAR(c.y, 300, 1e-9);
    // Markers are stored in the globe's own frame, and the turn is applied only when the world
    // position is asked for.
    s.markers.push_back({{0, 0, 0.5}, true});
    setTurnAngle(s, 90);
    Vec3 w = s.markerWorldPosition(0);
    EXPECT_NEAR(w.x, 0.5, 1e-12);  // longitude 0 turned to azimuth 90
    EXPECT_NEAR(w.z, 0, 1e-12);
}

TEST(SceneModel, OrbitKeepsDistanceAndHeight) {
    Camera c;
    // About 6667 degrees in small steps, over 18 turns: rounding must not build up in the
    // distance, and the azimuth must keep wrapping into its range.
    for (int i = 0; i < 100000; ++i) c.orbit(0.0666667);
    Vec3 p = c.position();
    EXPECT_NEAR(std::hypot(p.x, p.z), 1.75, 1e-12);
    EXPECT_DOUBLE_EQ(p.y, 0.3);
    EXPECT_GT(c.azimuth, -180);
    EXPECT_LE(c.azimuth, 180);
}

}  // namespace velmora
