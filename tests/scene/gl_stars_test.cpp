// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/numerics.h"
#include "scene/stars.h"
#include "gl_fixture.h"

namespace velmora {
using egl::EglOffscreen;

namespace {
class GlStars : public GlRenderFixture {};
}  // namespace

TEST_F(GlStars, StarsArePointsOfTheirColour) {
    GlRenderer r(embeddedAsset, &EglOffscreen::glProc, "");
    Scene s = baseScene();
    s.globeVisible = false;
    s.camera.azimuth = 0;
    s.camera.height = 0;
    // The camera on +Z looks towards -Z, where declination -90 lies.
    Star red;
    red.declination = -90;
    red.magnitude = 0;
    red.r = 255, red.g = 60, red.b = 60;
    s.sky.stars = {red};
    auto rgb = draw(s, r);
    const unsigned char* c = &rgb[(static_cast<std::size_t>(kH / 2) * kW + kW / 2) * 3];
    EXPECT_GT(c[0], 200);
    EXPECT_LT(c[1], 110);
    int lit = 0;
    for (std::size_t i = 0; i < rgb.size(); i += 3) lit += rgb[i] > 40;
    EXPECT_GT(lit, 4);   // a round point about 4.5 pixels wide
    EXPECT_LT(lit, 40);
}

TEST_F(GlStars, StarsLightFollowsTheViewsScaleAsAPictureScaledByItWould) {
    GlRenderer r(embeddedAsset, &EglOffscreen::glProc, "");
    Scene s = baseScene();
    s.globeVisible = false;
    s.camera.azimuth = 0;
    s.camera.height = 0;
    auto light = [&](double scale) { return redLightAtScale(s, r, scale); };
    // Rings of stars around the view's centre (straight ahead), at many offsets from the pixel
    // grid, so that the rasteriser's rounding of each point averages out.
    auto field = [](float magnitude) {
        std::vector<Star> stars;
        for (int ring = 1; ring <= 6; ++ring)
            for (int k = 0; k < 8 * ring; ++k) {
                Star st;
                st.declination = static_cast<float>(-90 + 1.3 * ring);
                st.rightAscension = static_cast<float>(360.0 * (k + 0.37 * ring) / (8 * ring));
                st.magnitude = magnitude;
                st.r = st.g = st.b = 255;
                stars.push_back(st);
            }
        return stars;
    };
    // Wider than two pixels, the rasteriser's points are about as large as they say: the light
    // grows with their area, the square of the scale.
    s.sky.stars = field(0);  // 4.5 pixels wide at scale 1
    const double full = light(1.0);
    ASSERT_GT(full, 100.0);
    for (double scale : {0.5, 2.0, 3.0}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        EXPECT_NEAR(light(scale) / full, scale * scale, 0.1 * scale * scale);
    }
    // Narrower than a pixel (a small preview's faint stars), a point is a pixel with its area's
    // share of the light: the light still goes with the square of the scale, and the preview
    // is far darker than the full screen (not the same light on a smaller picture).
    s.sky.stars = field(3);  // 1.5 pixels wide at scale 1
    const double faint = light(1.0), tiny = light(0.2), small = light(0.4);
    EXPECT_NEAR(tiny / small, 0.25, 0.05);
    EXPECT_LT(small, 0.5 * faint);
}

TEST_F(GlStars, StarsAtTheEdgesOfTheViewAreDrawnAndStarsBehindAreNot) {
    GlRenderer r(embeddedAsset, &EglOffscreen::glProc, "");
    Scene s = baseScene();
    s.globeVisible = false;
    s.camera.azimuth = 0;
    s.camera.height = 0;
    // The camera on +Z looks along -Z with +X right and +Y up: a pixel's direction follows from
    // the frustum alone, and the sky dome's frame is the world's.
    const double d = std::max(kW, kH), bias = s.camera.nearPlaneBias;
    const double hx = bias * kW / (2 * d), hy = bias * kH / (2 * d), n = s.nearPlane();
    auto starAt = [&](double px, double pyDown) {
        double x = (2 * px / kW - 1) * hx, y = (1 - 2 * pyDown / kH) * hy;
        Vec3 dir = Vec3{x, y, -n}.normalized();
        Star st;
        st.declination = static_cast<float>(radToDeg(std::asin(dir.z)));
        st.rightAscension = static_cast<float>(radToDeg(std::atan2(dir.y, dir.x)));
        st.magnitude = 0;
        return st;
    };
    struct Case {
        const char* where;
        double x, y;  // pixel centre, rows top-down
    };
    const Case cases[] = {
        {"left edge", 0.5, 240.5},     {"right edge", kW - 0.5, 100.5}, {"top edge", 320.5, 0.5},
        {"bottom edge", 200.5, kH - 0.5}, {"top-left corner", 1.5, 1.5},  {"bottom-right corner", kW - 1.5, kH - 1.5},
        {"centre", 320.5, 240.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        s.sky.stars = {starAt(c.x, c.y)};
        auto rgb = draw(s, r);
        EXPECT_GT(lum(rgb, static_cast<int>(c.x), static_cast<int>(c.y)), 60);
    }
    // Straight behind the camera: nothing at all.
    Star behind;
    behind.declination = 90;
    behind.magnitude = 0;
    s.sky.stars = {behind};
    auto rgb = draw(s, r);
    EXPECT_EQ(*std::max_element(rgb.begin(), rgb.end()), 0);
}

}  // namespace velmora
