// SPDX-License-Identifier: MIT
// The flares' occlusion and fade, stepped on a simulated clock without a renderer.
#include <gtest/gtest.h>

#include "show/flare_fade.h"

namespace velmora {

namespace {

// A 640 x 480 view across the globe; azimuth -155 has the sun 25 degrees off the view's axis,
// 180 puts the globe in front of it and 25 turns the camera's back to it.
Scene viewScene(double azimuth) {
    Scene s = makeDeclaredScene();
    s.viewWidth = 640;
    s.viewHeight = 480;
    s.camera.focalLength = 64;
    s.camera.height = 0;
    s.camera.azimuth = azimuth;
    s.sunFlare.visible = true;
    s.sunFlare.currentSize = 0;
    return s;
}

}  // namespace

TEST(FlareFade, TheGlobeCoversWhatLiesBehindItFromTheEye) {
    struct Case {
        const char* what;
        Vec3 eye, point;
        bool covered;
    };
    const Case cases[] = {
        {"far point straight behind", {0, 0, -2}, {0, 0, 5000}, true},
        {"the far side of the globe", {0, 0, -2}, {0, 0, 0.5}, true},
        {"the near side itself", {0, 0, -2}, {0, 0, -0.5}, false},
        {"between eye and globe", {0, 0, -2}, {0, 0, -1}, false},
        {"past the limb", {0, 0, -2}, {0, 1, 0}, false},
        {"eye inside the globe", {0, 0, 0.2}, {0, 0, 5000}, false},
        {"point at the eye", {0, 0, -2}, {0, 0, -2}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(globeCovers(c.eye, c.point), c.covered) << c.what;
}

TEST(FlareFade, GrowsAndShrinksAtTenTimesItsSizePerSecond) {
    Scene s = viewScene(-155);
    ASSERT_TRUE(s.onScreen(s.project(s.light.flarePosition)));
    struct Frame {
        double azimuth, dt, radius;
        bool clear;  // flareIsNotOccluded as decided
    };
    // Size 100: 20 a frame of 0.02 s.
    const Frame frames[] = {
        {-155, 0.02, 20, true}, {-155, 0.02, 40, true}, {-155, 0.06, 100, true}, {-155, 0.02, 100, true},
        {180, 0.02, 80, false},  // behind the globe
        {180, 0.03, 50, false},   {180, 0.1, 0, false},  {180, 0.02, 0, false},
        {-155, 0.02, 20, true},   // grows back
        {-155, 0, 20, true},      {-155, -1, 20, true},  // no time, or time running back: no change
        {25, 0.02, 0, false},     // off screen
        {-155, 5, 100, true},     // a long frame: at most its size
    };
    int n = 0;
    for (const Frame& f : frames) {
        s.camera.azimuth = f.azimuth;
        stepFlares(s, f.dt);
        EXPECT_NEAR(s.sunFlare.currentSize, f.radius, 1e-9) << "frame " << n;
        EXPECT_EQ(s.sunFlare.flareIsNotOccluded, f.clear) << "frame " << n;
        ++n;
    }
}

TEST(FlareFade, SettingsOfTheFlareDecideHowItFades) {
    struct Case {
        const char* what;
        double azimuth;
        bool dynamic, autoZTest, notOccluded;
        double startRadius, radius;
    };
    const Case cases[] = {
        {"not dynamic, shows: full size at once", -155, false, true, true, 0, 100},
        {"not dynamic, hidden: gone at once", 180, false, true, true, 100, 0},
        {"no z test: the globe does not hide it", 180, true, false, true, 0, 20},
        {"no z test, marked occluded: fades", -155, true, false, false, 50, 30},
    };
    for (const Case& c : cases) {
        Scene s = viewScene(c.azimuth);
        s.sunFlare.dynamic = c.dynamic;
        s.sunFlare.autoZTest = c.autoZTest;
        s.sunFlare.flareIsNotOccluded = c.notOccluded;
        s.sunFlare.currentSize = c.startRadius;
        stepFlares(s, 0.02);
        EXPECT_NEAR(s.sunFlare.currentSize, c.radius, 1e-9) << c.what;
        if (!c.autoZTest) {
            EXPECT_EQ(s.sunFlare.flareIsNotOccluded, c.notOccluded) << c.what << ": left as set";
        }
    }
}

TEST(FlareFade, OnlyVisibleFlaresStep) {
    Scene s = viewScene(-155);
    s.sunFlare.visible = false;
    s.sunFlare.currentSize = 60;
    // The site flare on the globe's face towards the camera.
    s.siteFlareLocal = s.camera.position().normalized() * 0.5;
    s.siteFlare.size = 35;
    s.siteFlare.currentSize = 10;
    s.siteFlare.autoZTest = false;
    s.siteFlare.visible = true;
    s.siteFlareExists = false;
    stepFlares(s, 0.02);
    EXPECT_EQ(s.sunFlare.currentSize, 60) << "a hidden flare keeps its radius";
    EXPECT_EQ(s.siteFlare.currentSize, 10) << "no site flare before start-up makes it";
    s.siteFlareExists = true;
    stepFlares(s, 0.02);
    EXPECT_NEAR(s.siteFlare.currentSize, 17, 1e-9);
}

}  // namespace velmora
