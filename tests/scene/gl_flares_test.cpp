// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/random.h"
#include "gl_fixture.h"

namespace velmora {
using egl::EglOffscreen;

namespace {
class GlFlares : public GlRenderFixture {};
}  // namespace

TEST_F(GlFlares, SunFlareDrawsAtItsProjectedPlaceWithTheRadiusTheStepGaveIt) {
    GlRenderer r(embeddedAsset, &EglOffscreen::glProc, "");
    Scene s = baseScene();
    s.sunFlare.visible = true;
    s.sunFlare.currentSize = s.sunFlare.size;
    // Look across the globe with the sun 25 degrees off the view's axis.
    s.camera.azimuth = -155;
    s.camera.height = 0;
    s.sunRaysSeeded = true;
    r.prepareSunFlare(s);
    auto p = s.project(s.light.flarePosition);
    ASSERT_TRUE(s.onScreen(p));
    const int px = static_cast<int>(p.x), py = kH - 1 - static_cast<int>(p.y);
    EXPECT_GT(lum(draw(s, r), px, py), 150) << "the flare's centre";
    s.sunFlare.currentSize = 0;  // faded out
    EXPECT_LT(lum(draw(s, r), px, py), 30);
    // Behind the camera nothing is drawn, whatever its radius.
    s.sunFlare.currentSize = s.sunFlare.size;
    s.globeVisible = false;
    s.camera.azimuth = 25;
    auto rgb = draw(s, r);
    EXPECT_EQ(*std::max_element(rgb.begin(), rgb.end()), 0);
}

TEST_F(GlFlares, FlareStreaksWidenWithTheViewsScale) {
    GlRenderer r(embeddedAsset, &EglOffscreen::glProc, "");
    Scene s = baseScene();
    s.globeVisible = false;
    s.sky.stars.clear();
    s.sunFlare.visible = true;
    s.sunFlare.drawRays = false;  // the streaks alone: their width is the GL line width
    s.sunFlare.currentSize = s.sunFlare.size;
    s.camera.azimuth = -175;  // the sun near the view's axis: in view at both scales
    s.camera.height = 0;
    auto light = [&](double scale) {
        s.viewWidth = static_cast<int>(std::lround(kW / scale));
        s.viewHeight = static_cast<int>(std::lround(kH / scale));
        EXPECT_TRUE(s.onScreen(s.project(s.light.flarePosition))) << "scale " << scale;
        return redLightAtScale(s, r, scale);
    };
    // Longer by the scale (the layout) and wider by it (the line width): a picture scaled by it.
    const double full = light(1.0);
    ASSERT_GT(full, 50.0);
    EXPECT_NEAR(light(2.0) / full, 4.0, 0.8);
}

// The ray picture comes from the generator state the step took for it, whenever it is drawn,
// and drawing never touches the process generator, direct rays of the site flare included.
TEST_F(GlFlares, TheSunRayPictureFollowsTheStateTheStepTookAndLeavesTheGeneratorAlone) {
    auto sunScene = [&](std::uint32_t state, bool sunInView) {
        Scene s = baseScene();
        s.sunRaysSeeded = true;
        s.sunRayState = state;
        s.sunFlare.visible = true;
        s.camera.azimuth = sunInView ? -155 : 180;
        s.camera.height = 0;
        if (sunInView) s.sunFlare.currentSize = s.sunFlare.size;
        s.siteFlareExists = true;
        s.siteFlare.visible = true;
        s.siteFlareLocal = {0, 0.5, 0};
        s.siteFlare.currentSize = s.siteFlare.size;
        return s;
    };
    constexpr std::uint32_t kState = 12345;
    processRandom().state = 99;

    // Sun hidden in the first frame (the step left it no radius): the picture waits.
    GlRenderer late(embeddedAsset, &EglOffscreen::glProc, "");
    Scene a = sunScene(kState, false);
    late.prepareSunFlare(a);
    draw(a, late);
    a = sunScene(kState, true);
    late.prepareSunFlare(a);
    const auto lateRgb = draw(a, late, 3);

    // The same state with the sun in view from the start: drawn at once, the same picture.
    GlRenderer early(embeddedAsset, &EglOffscreen::glProc, "");
    const Scene b = sunScene(kState, true);
    early.prepareSunFlare(b);
    EXPECT_EQ(draw(b, early, 3), lateRgb);

    // Another state, another pattern.
    GlRenderer other(embeddedAsset, &EglOffscreen::glProc, "");
    const Scene c = sunScene(kState + 1, true);
    other.prepareSunFlare(c);
    EXPECT_NE(draw(c, other, 3), lateRgb);

    EXPECT_EQ(processRandom().state, 99u);
}

}  // namespace velmora
