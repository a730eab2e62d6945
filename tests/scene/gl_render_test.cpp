// Pixel tests of the renderer: offscreen through EGL, probing a few meaningful pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/embedded_assets.h"
#include "core/numerics.h"
#include "platform/egl/egl_offscreen.h"
#include "scene/gl/gl_renderer.h"
#include "scene/stars.h"

namespace velmora {

namespace {

constexpr int kW = 640, kH = 480;

class GlRender : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        ctx_ = EglOffscreen::create(kW, kH, error).release();
        if (!ctx_) GTEST_SKIP() << error;
    }
    static void TearDownTestSuite() {
        delete ctx_;
        ctx_ = nullptr;
    }
    void SetUp() override {
        if (!ctx_) GTEST_SKIP() << "no offscreen OpenGL";
    }

    static Scene baseScene() {
        Scene s = makeDeclaredScene();
        s.viewWidth = kW;
        s.viewHeight = kH;
        s.camera.focalLength = kW / 10.0;
        s.sky.bands.clear();
        s.sunFlare.visible = false;
        return s;
    }

    std::vector<unsigned char> draw(Scene& s, GlRenderer& r, int frames = 1, double dt = 0.02) {
        for (int i = 0; i < frames; ++i) r.render(s, dt);
        std::vector<unsigned char> rgb;
        ctx_->readPixels(rgb);
        return rgb;
    }

    static int lum(const std::vector<unsigned char>& rgb, int x, int y) {
        const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * kW + x) * 3];
        return (p[0] + p[1] + p[2]) / 3;
    }

    // Mean and count of bright pixels inside a disc around the view's centre.
    static std::pair<double, int> disc(const std::vector<unsigned char>& rgb, int radius, int bright) {
        double sum = 0;
        int n = 0, lights = 0;
        for (int y = kH / 2 - radius; y < kH / 2 + radius; ++y)
            for (int x = kW / 2 - radius; x < kW / 2 + radius; ++x) {
                if ((x - kW / 2) * (x - kW / 2) + (y - kH / 2) * (y - kH / 2) > radius * radius) continue;
                int l = lum(rgb, x, y);
                sum += l;
                ++n;
                lights += l >= bright;
            }
        return {sum / n, lights};
    }

    static EglOffscreen* ctx_;
};

EglOffscreen* GlRender::ctx_ = nullptr;

}  // namespace

TEST_F(GlRender, DaySideShowsTheMapAndNightSideTheCityLights) {
    GlRenderer r(embeddedAsset, &EglOffscreen::glProc, "");
    ASSERT_TRUE(r.caps().combinerUsable());
    Scene s = baseScene();
    // Longitude -90 (North America) faces away from the sun, towards a camera behind the globe.
    setTurnAngle(s, -90);
    s.camera.azimuth = 180;
    s.camera.height = 0;
    auto night = draw(s, r);
    auto [nightMean, lights] = disc(night, 100, 120);
    setTurnAngle(s, -20);  // Africa under the sun, facing the camera
    s.camera.azimuth = 0;
    auto day = draw(s, r);
    auto [dayMean, dayBright] = disc(day, 100, 120);
    EXPECT_GT(dayMean, 50);
    EXPECT_LT(nightMean, 25);
    EXPECT_GT(lights, 40) << "city lights must glow on the night side";
    (void)dayBright;
}

TEST_F(GlRender, WithoutTheCombinerTheNightSideIsTheDimDayMap) {
    GlRenderer r(embeddedAsset, &EglOffscreen::glProc, "GL_ARB_texture_env_combine");
    EXPECT_FALSE(r.caps().combinerUsable());
    Scene s = baseScene();
    s.earthCombiner = false;
    s.light.ambient = {1.3f, 1.3f, 1.7f, 1};
    setTurnAngle(s, -90);
    s.camera.azimuth = 180;
    s.camera.height = 0;
    auto night = draw(s, r);
    auto [mean, lights] = disc(night, 100, 120);
    EXPECT_GT(mean, 8) << "the day map shows, dimmed";
    EXPECT_EQ(lights, 0) << "no city lights without the blend";
}

TEST_F(GlRender, StarsArePointsOfTheirColour) {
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

TEST_F(GlRender, HudTextDrawsAtItsPosition) {
    GlRenderer r(embeddedAsset, &EglOffscreen::glProc, "");
    Scene s = baseScene();
    s.globeVisible = false;
    auto parsed = parseStoredFont(embeddedAsset("DETAIL_FONT"));
    ASSERT_TRUE(parsed);
    BitmapFont font = *parsed;
    HudText t;
    t.font = &font;
    t.text = "WWW";
    t.position = {200, 100};
    s.texts = {t};
    auto rgb = draw(s, r);
    int minX = kW, maxX = -1, minY = kH, maxY = -1;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (lum(rgb, x, y) > 128) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
    // Rows of the read-back run top-down, as HUD positions do.
    EXPECT_GE(minX, 200);
    EXPECT_LE(maxX, 200 + measureLine(font, "WWW"));
    EXPECT_GE(minY, 100);
    EXPECT_LE(maxY, 100 + font.charHeight);
    EXPECT_GT(maxX - minX, 60);
    s.texts[0].modulate.a = 0;  // faded out: nothing
    rgb = draw(s, r);
    EXPECT_EQ(*std::max_element(rgb.begin(), rgb.end()), 0);
}

TEST_F(GlRender, SunFlareShowsInViewAndFadesBehindTheGlobe) {
    GlRenderer r(embeddedAsset, &EglOffscreen::glProc, "");
    Scene s = baseScene();
    s.sunFlare.visible = true;
    s.globeVisible = true;
    // Look across the globe with the sun 25 degrees off the view's axis.
    s.camera.azimuth = -155;
    s.camera.height = 0;
    r.prepareSunFlare(s);
    auto p = s.project(s.light.flarePosition);
    ASSERT_GT(p.w, 0);
    auto rgb = draw(s, r, 10, 0.02);
    EXPECT_DOUBLE_EQ(s.sunFlare.currentSize, s.sunFlare.size);
    int px = static_cast<int>(p.x), py = kH - 1 - static_cast<int>(p.y);
    EXPECT_GT(lum(rgb, px, py), 150) << "the flare's centre";
    // Behind the globe: gone within 0.1 s.
    s.camera.azimuth = 180;
    rgb = draw(s, r, 6, 0.02);
    EXPECT_EQ(s.sunFlare.currentSize, 0);
    s.camera.azimuth = -155;
    draw(s, r, 1, 0.02);
    EXPECT_NEAR(s.sunFlare.currentSize, 20, 1e-9) << "grows back at 10 x Size per second";
}

}  // namespace velmora
