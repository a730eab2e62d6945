// SPDX-License-Identifier: MIT
// Pixel tests of the renderer: offscreen through EGL, probing a few meaningful pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <GL/gl.h>

#include "core/embedded_assets.h"
#include "core/numerics.h"
#include "core/random.h"
#include "platform/egl/egl_offscreen.h"
#include "scene/gl/gl_renderer.h"
#include "scene/globe_bake.h"
#include "scene/image.h"
#include "scene/materials.h"
#include "scene/stars.h"

namespace velmora {
using egl::EglOffscreen;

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

    std::vector<unsigned char> draw(const Scene& s, GlRenderer& r, int frames = 1) {
        for (int i = 0; i < frames; ++i) r.render(s);
        std::vector<unsigned char> rgb;
        ctx_->readPixels(rgb);
        return rgb;
    }

    // The whole drawable as one view at the scale, the scene laid out in that view's HUD pixels
    // (as the views lay it out); returns the sum of the red channel in units of full pixels.
    double redLightAtScale(Scene& s, GlRenderer& r, double scale) {
        s.viewWidth = static_cast<int>(std::lround(kW / scale));
        s.viewHeight = static_cast<int>(std::lround(kH / scale));
        r.render(s, RenderTarget{0, 0, kW, kH, scale});
        std::vector<unsigned char> rgb;
        ctx_->readPixels(rgb);
        double sum = 0;
        for (std::size_t i = 0; i < rgb.size(); i += 3) sum += rgb[i];
        return sum / 255;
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

// The globe as the two maps drew it before the bake: lit per vertex, the day map on unit 0 and,
// with the blend, the night map on unit 1 interpolated by the lit colour.
std::vector<unsigned char> drawLitMaps(const Scene& s, bool blend, EglOffscreen& ctx) {
    using ActiveTextureFn = void (*)(GLenum);
    using MultiTexCoordFn = void (*)(GLenum, GLfloat, GLfloat);
    auto activeTexture = reinterpret_cast<ActiveTextureFn>(EglOffscreen::glProc("glActiveTexture"));
    auto multiTexCoord = reinterpret_cast<MultiTexCoordFn>(EglOffscreen::glProc("glMultiTexCoord2f"));
    auto upload = [](int index) {
        auto pixels = decodeMaterialPicture(embeddedAsset, {MaterialLibraryId::Main, index});
        GLuint tex = 0;
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        int w = pixels->width, h = pixels->height;
        for (std::size_t level = 0; level < pixels->levels.size(); ++level) {
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         pixels->levels[level].data());
            w = std::max(1, w / 2), h = std::max(1, h / 2);
        }
        return tex;
    };
    glViewport(0, 0, kW, kH);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(s.projectionMatrix().toFloat().data());
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(s.viewMatrix().toFloat().data());
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, &kGlobalAmbient.r);
    const float sun[4] = {0, 0, 1, 0}, black[4] = {0, 0, 0, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, sun);
    glLightfv(GL_LIGHT0, GL_AMBIENT, &s.light.ambient.r);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, &s.light.diffuse.r);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    const MaterialDef& day = materialLibrary(MaterialLibraryId::Main)[0];
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &day.ambient.r);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &day.diffuse.r);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &day.emission.r);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    glMultMatrixf(s.globeMatrix().toFloat().data());
    activeTexture(GL_TEXTURE0);
    const GLuint dayTex = upload(0);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, blend ? GL_REPLACE : GL_MODULATE);
    GLuint nightTex = 0;
    if (blend) {
        activeTexture(GL_TEXTURE1);
        nightTex = upload(1);
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_INTERPOLATE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PREVIOUS);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_TEXTURE);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB, GL_PRIMARY_COLOR);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB, GL_SRC_COLOR);
    }
    for (int i = 0; i < kGlobeStacks; ++i) {
        glBegin(GL_TRIANGLE_STRIP);
        for (int j = 0; j <= kGlobeSlices; ++j)
            for (int k = 0; k < 2; ++k) {
                const int ii = i + k;
                const double phi = degToRad(90.0 - 180.0 * ii / kGlobeStacks), theta = degToRad(360.0 * j / kGlobeSlices);
                const double nx = std::cos(phi) * std::sin(theta), ny = std::sin(phi), nz = std::cos(phi) * std::cos(theta);
                const float u = static_cast<float>(j) / kGlobeSlices, v = 1.0f - static_cast<float>(ii) / kGlobeStacks;
                glTexCoord2f(u, v);
                multiTexCoord(GL_TEXTURE1, u, v);
                glNormal3d(nx, ny, nz);
                glVertex3d(0.5 * nx, 0.5 * ny, 0.5 * nz);
            }
        glEnd();
    }
    for (GLenum unit : {GL_TEXTURE1, GL_TEXTURE0}) {
        activeTexture(unit);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glDisable(GL_TEXTURE_2D);
    }
    glDeleteTextures(1, &dayTex);
    if (nightTex) glDeleteTextures(1, &nightTex);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    std::vector<unsigned char> rgb;
    ctx.readPixels(rgb);
    return rgb;
}

TEST_F(GlRender, TheBakedGlobeDrawsWhatTheLitMapsDrew) {
    struct Case {
        const char* view;
        double turn, azimuth, height;
        bool blend;
    };
    const Case cases[] = {
        {"day side", -20, 0, 0, true},
        {"terminator across the middle, limb above", -60, 30, 0.3, true},
        {"the same between two bake steps", -59.87, 30, 0.3, true},
        {"night side with its city lights", -90, 180, 0, true},
        {"dusk from below", 40, -20, -0.4, true},
        {"terminator without the blend", -60, 30, 0.3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        GlRenderer r(embeddedAsset, &EglOffscreen::glProc, c.blend ? "" : "GL_ARB_texture_env_combine");
        Scene s = baseScene();
        s.sky.stars.clear();
        s.earthCombiner = c.blend;
        if (!c.blend) s.light.ambient = {1.3f, 1.3f, 1.7f, 1};
        setTurnAngle(s, c.turn);
        s.camera.azimuth = c.azimuth;
        s.camera.height = c.height;
        const auto baked = draw(s, r);
        const auto lit = drawLitMaps(s, c.blend, *ctx_);
        ASSERT_EQ(baked.size(), lit.size());
        // The tolerance of bench/compare_frames.py: at most 0.1 % of the pixels off by more than 8.
        int globe = 0, over = 0;
        double sum = 0;
        for (std::size_t i = 0; i < lit.size(); i += 3) {
            int worst = 0;
            for (int ch = 0; ch < 3; ++ch) worst = std::max(worst, std::abs(baked[i + ch] - lit[i + ch]));
            over += worst > 8;
            sum += worst;
            globe += lit[i] + lit[i + 1] + lit[i + 2] > 0;
        }
        EXPECT_GT(globe, kW * kH / 10) << "the globe is in view";
        EXPECT_LE(over, kW * kH / 1000);
        EXPECT_LT(sum / (kW * kH), 0.5);
    }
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

TEST_F(GlRender, StarsLightFollowsTheViewsScaleAsAPictureScaledByItWould) {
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

TEST_F(GlRender, SunFlareDrawsAtItsProjectedPlaceWithTheRadiusTheStepGaveIt) {
    GlRenderer r(embeddedAsset, &EglOffscreen::glProc, "");
    Scene s = baseScene();
    s.sunFlare.visible = true;
    s.sunFlare.currentSize = s.sunFlare.size;
    // Look across the globe with the sun 25 degrees off the view's axis.
    s.camera.azimuth = -155;
    s.camera.height = 0;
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

TEST_F(GlRender, FlareStreaksWidenWithTheViewsScale) {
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

// Bounding box of the pixels brighter than a threshold, rows top-down; maxX < 0 when none.
struct Box {
    int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
    int width() const { return maxX - minX; }
};

Box brightBox(const std::vector<unsigned char>& rgb, int threshold = 128) {
    Box b;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * kW + x) * 3];
            if ((p[0] + p[1] + p[2]) / 3 <= threshold) continue;
            b.minX = std::min(b.minX, x), b.maxX = std::max(b.maxX, x);
            b.minY = std::min(b.minY, y), b.maxY = std::max(b.maxY, y);
        }
    return b;
}

TEST_F(GlRender, HudTextIsLaidOutAgainWhenItsTextFontOrAlignmentChanges) {
    GlRenderer r(embeddedAsset, &EglOffscreen::glProc, "");
    Scene s = baseScene();
    s.globeVisible = false;
    auto detail = parseStoredFont(embeddedAsset("DETAIL_FONT"));
    auto time = parseStoredFont(embeddedAsset("TIME_FONT"));
    ASSERT_TRUE(detail && time);
    BitmapFont font = *detail, other = *time;
    HudText t;
    t.font = &font;
    t.text = "WWW";
    t.position = {320, 100};
    s.texts = {t};
    const auto first = draw(s, r);
    const Box wide = brightBox(first);
    ASSERT_GT(wide.width(), 60);
    EXPECT_EQ(draw(s, r), first) << "an unchanged text draws the same pixels";

    s.texts[0].text = "W";
    EXPECT_LT(brightBox(draw(s, r)).width(), wide.width() / 2) << "a new text is laid out anew";
    s.texts[0].text = "WWW";
    EXPECT_EQ(draw(s, r), first);

    s.texts[0].alignment = TextAlignment::Center;
    Box centred = brightBox(draw(s, r));
    EXPECT_NEAR(centred.minX, wide.minX - measureLine(font, "WWW") / 2, 2) << "alignment moves the glyphs";
    s.texts[0].alignment = TextAlignment::Left;

    // Changed metrics count only with a new generation, as for the glyph texture.
    font.widths['W'] *= 2;
    ++font.generation;
    EXPECT_GT(brightBox(draw(s, r)).width(), wide.width() * 3 / 2) << "new metrics are laid out anew";
    font = *detail;
    font.generation = 7;
    EXPECT_EQ(draw(s, r), first);

    s.texts[0].font = &other;
    EXPECT_NE(draw(s, r), first) << "another font is laid out anew";

    // A text added later in the list is drawn too, and the earlier ones stay as they were.
    s.texts[0].font = &font;
    HudText second = t;
    second.text = "II";
    second.position = {100, 300};
    s.texts.push_back(second);
    Box both = brightBox(draw(s, r));
    EXPECT_LE(both.minX, 110);
    EXPECT_GE(both.maxY, 300);
}

TEST_F(GlRender, StarsAtTheEdgesOfTheViewAreDrawnAndStarsBehindAreNot) {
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

TEST(GlCapsReading, ExtensionsCountUnlessHiddenAndSoftwareRasterisersFilterWithoutAnisotropy) {
    const std::string all = "GL_ARB_multitexture GL_ARB_texture_env_combine GL_EXT_texture_filter_anisotropic";
    struct Case {
        const char* extensions;
        const char* hidden;
        const char* renderer;
        bool combiner, anisotropic;
    };
    const Case cases[] = {
        {all.c_str(), "", "Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)", true, true},
        {all.c_str(), "", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", true, true},
        {all.c_str(), "", "llvmpipe (LLVM 15.0.6, 256 bits)", true, false},
        {all.c_str(), "", "softpipe", true, false},
        {all.c_str(), "", "Mesa X11 Software Rasterizer", true, false},
        {all.c_str(), "GL_EXT_texture_filter_anisotropic", "Radeon", true, false},
        {all.c_str(), "GL_ARB_multitexture,GL_ARB_texture_env_combine", "Radeon", false, true},
        {"GL_ARB_multitexture GL_ARB_texture_env_combine_x", "", "", false, false},
        {"", "", "", false, false},
    };
    for (const Case& c : cases) {
        GlCaps caps = parseGlCaps(c.extensions, c.hidden, c.renderer);
        EXPECT_EQ(caps.combinerUsable(), c.combiner) << c.renderer << " / hidden " << c.hidden;
        EXPECT_EQ(caps.anisotropic, c.anisotropic) << c.renderer << " / hidden " << c.hidden;
    }
}

TEST(GlCapsReading, VersionStringsAreComparedByNumberNotByCharacter) {
    struct Case {
        const char* version;
        int major, minor;
        bool atLeast;
    };
    const Case cases[] = {
        {"1.1.0", 1, 2, false}, {"1.1.0", 1, 1, true}, {"1.2", 1, 2, true},
        {"1.5.0 - Build 8.15.10", 1, 5, true}, {"4.5 (Compatibility Profile) Mesa 22.3.6", 1, 5, true},
        {"1.10", 1, 5, true},  // a character compare would put it below 1.5
        {"10.0", 4, 5, true}, {"", 1, 1, false}, {"Mesa", 1, 1, false}, {"2", 1, 1, false}, {"3.x", 1, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(glVersionAtLeast(c.version, c.major, c.minor), c.atLeast)
            << '"' << c.version << "\" >= " << c.major << '.' << c.minor;
    // Clamping to the edge is an extension before 1.2.
    EXPECT_FALSE(parseGlCaps("GL_ARB_multitexture", "").edgeClamp);
    EXPECT_TRUE(parseGlCaps("GL_EXT_texture_edge_clamp", "").edgeClamp);
    EXPECT_TRUE(parseGlCaps("GL_SGIS_texture_edge_clamp", "").edgeClamp);
}

TEST_F(GlRender, AnAdoptedPictureIsDrawnInsteadOfTheDecodedOne) {
    // Without the combiner the globe is the day map times the light: easy to read its colour.
    GlRenderer r(embeddedAsset, &EglOffscreen::glProc, "GL_ARB_texture_env_combine");
    Scene s = baseScene();
    s.earthCombiner = false;
    setTurnAngle(s, -20);
    s.camera.azimuth = 0;
    s.camera.height = 0;
    auto solid = [](unsigned char r, unsigned char g, unsigned char b) {
        TexturePixels p;
        p.width = p.height = 2;
        p.levels = {std::vector<unsigned char>(16), std::vector<unsigned char>(4)};
        for (auto& level : p.levels)
            for (std::size_t i = 0; i < level.size(); i += 4) level[i] = r, level[i + 1] = g, level[i + 2] = b, level[i + 3] = 255;
        return p;
    };
    r.adoptPicture({MaterialLibraryId::Main, 0}, solid(255, 0, 0));
    auto rgb = draw(s, r);
    const unsigned char* c = &rgb[(static_cast<std::size_t>(kH / 2) * kW + kW / 2) * 3];
    EXPECT_GT(c[0], 150);
    EXPECT_LT(c[1], 10);
    EXPECT_LT(c[2], 10);
    // Once drawn, the material keeps its picture.
    r.adoptPicture({MaterialLibraryId::Main, 0}, solid(0, 255, 0));
    EXPECT_EQ(draw(s, r), rgb);
}

namespace {

// A HUD of a site picture, its icon and the logo, at rest in the HUD pixels of a view.
Scene spriteScene(int hudWidth, int hudHeight) {
    Scene s = makeDeclaredScene();
    s.viewWidth = hudWidth;
    s.viewHeight = hudHeight;
    s.camera.focalLength = hudWidth / 10.0;
    s.sky.bands.clear();
    s.sunFlare.visible = false;
    s.globeVisible = false;
    auto sprite = [](MaterialRef m, double x, double y, double w, double h) {
        HudSprite sp;
        sp.material = m;
        sp.position = {x, y};
        sp.width = w, sp.height = h;
        sp.visible = true;
        return sp;
    };
    s.sprites = {sprite({MaterialLibraryId::Wonder, 0}, 70, 70, 128, 128),
                 sprite({MaterialLibraryId::Icon, 0}, 180, 40, 32, 32),
                 sprite({MaterialLibraryId::Main, findMaterial(MaterialLibraryId::Main, "velmora")}, 240, 180, 128, 64)};
    return s;
}

bool isDenseName(const std::string& name) { return name.ends_with(kDenseAssetSuffix); }

}  // namespace

TEST_F(GlRender, ViewsOfUsualDensityNeverDecodeThe2xPicturesAndDenseOnesDecodeEachOnce) {
    std::map<std::string, int> asked;
    GlRenderer r([&asked](std::string_view name) {
        ++asked[std::string(name)];
        return embeddedAsset(name);
    }, &EglOffscreen::glProc, "");
    struct View {
        double scale;
        int hudWidth, hudHeight;
    };
    // The same HUD, 320 x 240 HUD pixels, at each scale the picker meets.
    for (View v : {View{1.0, 320, 240}, View{1.25, 320, 240}}) {
        const Scene s = spriteScene(v.hudWidth, v.hudHeight);
        for (int i = 0; i < 3; ++i)
            r.render(s, RenderTarget{0, 0, static_cast<int>(v.hudWidth * v.scale), static_cast<int>(v.hudHeight * v.scale), v.scale});
    }
    ASSERT_EQ(asked.size(), 3u);
    for (const auto& [name, count] : asked) {
        EXPECT_FALSE(isDenseName(name)) << name;
        EXPECT_EQ(count, 1) << name;
    }
    const Scene s = spriteScene(320, 240);
    for (int i = 0; i < 3; ++i) r.render(s, RenderTarget{0, 0, kW, kH, 2.0});
    std::vector<std::string> dense;
    for (const auto& [name, count] : asked) {
        EXPECT_EQ(count, 1) << name << ": decoded once, then drawn from its texture";
        if (isDenseName(name)) dense.push_back(name);
    }
    EXPECT_EQ(dense, (std::vector<std::string>{"ico/Eiffel_2x", "velmora_2x", "wonder/Eiffel_2x"}));
}

TEST_F(GlRender, AMissingOrDamaged2xPictureFallsBackToThe1xOne) {
    // The reference: every 2x name answered with the 1x bytes, so dense views draw the 1x pictures.
    auto oneX = [](std::string_view name) {
        return embeddedAsset(isDenseName(std::string(name)) ? name.substr(0, name.size() - kDenseAssetSuffix.size()) : name);
    };
    const Scene s = spriteScene(kW / 2, kH / 2);
    const RenderTarget dense{0, 0, kW, kH, 2.0};
    auto frameWith = [&](const AssetSource& assets) {
        GlRenderer r(assets, &EglOffscreen::glProc, "");
        std::vector<unsigned char> first, second;
        r.render(s, dense);
        ctx_->readPixels(first);
        r.render(s, dense);  // once the 2x picture has failed, the next frame is the same
        ctx_->readPixels(second);
        EXPECT_EQ(first, second);
        return first;
    };
    const auto fallback = frameWith(oneX);
    static const std::vector<std::byte> junk(3000, std::byte{0x5a});
    struct Case {
        const char* what;
        AssetSource assets;
    } cases[] = {
        {"missing", [](std::string_view n) { return isDenseName(std::string(n)) ? std::span<const std::byte>{} : embeddedAsset(n); }},
        {"cut short", [](std::string_view n) {
             auto b = embeddedAsset(n);
             return isDenseName(std::string(n)) ? b.first(b.size() / 2) : b;
         }},
        {"not a JPEG", [](std::string_view n) { return isDenseName(std::string(n)) ? std::span<const std::byte>(junk) : embeddedAsset(n); }},
    };
    for (const Case& c : cases) EXPECT_EQ(frameWith(c.assets), fallback) << c.what;
    // With its 2x pictures the same view draws something else: the denser pictures.
    const auto sharp = frameWith(embeddedAsset);
    EXPECT_NE(sharp, fallback);
    // An untextured sprite would be flat grey: the fallback frame shows the site picture.
    int low = 255, high = 0;
    for (int y = 20; y < 260; ++y)
        for (int x = 20; x < 260; ++x) low = std::min(low, lum(fallback, x, y)), high = std::max(high, lum(fallback, x, y));
    EXPECT_GT(high - low, 60);
}

TEST_F(GlRender, TheSunRayPictureDrawnAfterTheFirstFrameHasTheSamePattern) {
    auto advanced = [](std::uint32_t state, int draws) {
        ProcessRandom g;
        g.state = state;
        for (int i = 0; i < draws; ++i) g.next();
        return g.state;
    };
    constexpr std::uint32_t kState = 12345;
    const int rays = 20 * makeDeclaredScene().sunFlare.resolution;

    // Sun hidden behind the globe in the first frame (the step left it no radius): the picture
    // waits, the generator does not.
    processRandom().state = kState;
    GlRenderer late(embeddedAsset, &EglOffscreen::glProc, "");
    Scene a = baseScene();
    a.sunFlare.visible = true;
    a.camera.azimuth = 180;
    a.camera.height = 0;
    late.prepareSunFlare(a);
    EXPECT_EQ(processRandom().state, advanced(kState, rays));
    draw(a, late);
    processRandom().state = 99;  // anything may draw from it meanwhile
    a.camera.azimuth = -155;
    a.sunFlare.currentSize = a.sunFlare.size;
    late.prepareSunFlare(a);
    auto lateRgb = draw(a, late, 10);
    EXPECT_EQ(processRandom().state, 99u);

    // The same generator state, with the sun in view from the start: drawn at once.
    processRandom().state = kState;
    GlRenderer early(embeddedAsset, &EglOffscreen::glProc, "");
    Scene b = baseScene();
    b.sunFlare.visible = true;
    b.camera.azimuth = -155;
    b.camera.height = 0;
    b.sunFlare.currentSize = b.sunFlare.size;
    early.prepareSunFlare(b);
    auto earlyRgb = draw(b, early, 10);
    EXPECT_EQ(lateRgb, earlyRgb);
}

TEST_F(GlRender, OurMipmapChainIsTheOneTheDriverWouldBuild) {
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!renderer || !std::strstr(renderer, "llvmpipe")) GTEST_SKIP() << "rounding compared with llvmpipe's";
    auto day = decodeMaterialPicture(embeddedAsset, {MaterialLibraryId::Main, 0});
    ASSERT_TRUE(day);
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, day->width, day->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 day->levels[0].data());
    for (std::size_t level = 1; level < day->levels.size(); ++level) {
        SCOPED_TRACE(level);
        std::vector<unsigned char> driver(day->levels[level].size());
        glGetTexImage(GL_TEXTURE_2D, static_cast<GLint>(level), GL_RGBA, GL_UNSIGNED_BYTE, driver.data());
        EXPECT_EQ(driver, day->levels[level]);
    }
    glDeleteTextures(1, &tex);
}

// Names the driver holds in the current context, counted by asking it about each candidate.
struct LiveNames {
    int textures = 0, lists = 0, buffers = 0;
    bool operator==(const LiveNames&) const = default;
    friend std::ostream& operator<<(std::ostream& o, const LiveNames& n) {
        return o << n.textures << " textures, " << n.lists << " lists, " << n.buffers << " buffers";
    }
};

LiveNames liveNames() {
    using IsBufferFn = GLboolean (*)(GLuint);
    auto isBuffer = reinterpret_cast<IsBufferFn>(EglOffscreen::glProc("glIsBuffer"));
    LiveNames n;
    for (GLuint name = 1; name <= 8192; ++name) {
        n.textures += glIsTexture(name) == GL_TRUE;
        n.lists += glIsList(name) == GL_TRUE;
        if (isBuffer) n.buffers += isBuffer(name) == GL_TRUE;
    }
    return n;
}

TEST_F(GlRender, ARendererMadeAndDestroyedInALoopLeavesNoNamesBehind) {
    auto detail = parseStoredFont(embeddedAsset("DETAIL_FONT"));
    ASSERT_TRUE(detail);
    BitmapFont font = *detail;
    // Everything the renderer can create: sky list, star buffer, globe and marker lists, both
    // map textures, a sprite texture, a font texture and a text list, the flares' patterns and
    // ray picture.
    Scene s = makeDeclaredScene();
    s.viewWidth = kW;
    s.viewHeight = kH;
    s.camera.focalLength = kW / 10.0;
    s.camera.azimuth = -155;
    s.camera.height = 0;
    Star star;
    star.magnitude = 1;
    s.sky.stars = {star, star};
    s.markers = {{{0.0, 0.0, 0.5}, true}};
    s.siteFlareExists = true;
    s.siteFlare.visible = true;
    s.siteFlareLocal = {0, 0, 0.5};
    s.siteFlare.currentSize = s.siteFlare.size;
    s.sunFlare.currentSize = s.sunFlare.size;
    HudText t;
    t.font = &font;
    t.text = "LEAK";
    s.texts = {t};
    HudSprite sprite;
    sprite.material = {MaterialLibraryId::Wonder, 0};
    sprite.visible = true;
    s.sprites = {sprite};
    s.overlay = {{CanvasCommand::Kind::Line, 0, 0, 10, 10, {1, 1, 1, 1}, 1}};

    const LiveNames before = liveNames();
    LiveNames during;
    for (int cycle = 0; cycle < 20; ++cycle) {
        SCOPED_TRACE(cycle);
        {
            GlRenderer r(embeddedAsset, &EglOffscreen::glProc, "");
            r.prepareSunFlare(s);
            draw(s, r, 3);
            during = liveNames();
            ASSERT_GE(during.textures, before.textures + 4) << "lit globe, sprite, font, ray picture";
            ASSERT_GE(during.lists, before.lists + 6);
        }
        ASSERT_EQ(liveNames(), before);
    }
    EXPECT_GT(during.buffers, before.buffers) << "the stars went into a buffer object";
}

// Whatever the renderer keeps between frames (lists, buffers, the baked globe) never shows an
// old picture: a still view drawn again is the same picture, and after any change it is what a
// renderer that has drawn nothing before makes of the scene.
TEST_F(GlRender, AStillViewDrawsTheSamePictureAndAnyChangeDrawsWhatAFreshRendererWould) {
    auto detail = parseStoredFont(embeddedAsset("DETAIL_FONT"));
    ASSERT_TRUE(detail);
    BitmapFont font = *detail;
    Scene base = baseScene();
    setTurnAngle(base, -60);
    base.camera.azimuth = -30;
    // A few stars beside the globe, in view: directions off the camera's axis.
    const Vec3 forward = (base.camera.position() * -1.0).normalized();
    const Vec3 right = forward.cross({0, 1, 0}).normalized(), up = right.cross(forward);
    for (double a : {-0.5, 0.45, 0.6}) {
        Vec3 d = (forward + right * a + up * (a / 3)).normalized();
        Star st;
        st.declination = static_cast<float>(radToDeg(std::asin(d.z)));
        st.rightAscension = static_cast<float>(radToDeg(std::atan2(d.y, d.x)));
        st.magnitude = 1;
        base.sky.stars.push_back(st);
    }
    base.markers = {{{0.0, 0.0, 0.5}, true}, {{0.5, 0.0, 0.0}, false}};
    HudText t;
    t.font = &font;
    t.text = "STILL";
    t.position = {40, 40};
    base.texts = {t};

    // What a renderer that has drawn nothing before makes of a scene.
    auto fresh = [&](Scene s) {
        GlRenderer r(embeddedAsset, &EglOffscreen::glProc, "");
        return draw(s, r);
    };
    int stars = 0;
    Scene starsOnly = base;
    starsOnly.globeVisible = false;
    starsOnly.texts.clear();
    for (unsigned char v : fresh(starsOnly)) stars += v > 100;
    ASSERT_GT(stars, 6) << "the stars are in view";
    struct Change {
        const char* what;
        void (*apply)(Scene&);
    };
    const Change changes[] = {
        {"nothing", [](Scene&) {}},
        {"the camera orbits", [](Scene& s) { s.camera.orbit(3); }},
        {"the globe turns", [](Scene& s) { setTurnAngle(s, s.globeTurnAngle + 0.25); }},
        {"the light", [](Scene& s) { s.light.ambient.r = 0.6f; }},
        {"a marker shows", [](Scene& s) { s.markers[1].visible = true; }},
        {"a marker moves", [](Scene& s) { s.markers[0].localPosition.y = 0.1; }},
        {"the globe hides", [](Scene& s) { s.globeVisible = false; }},
        {"the blend goes", [](Scene& s) { s.earthCombiner = false; }},
        {"a star moves", [](Scene& s) { s.sky.stars[1].declination += 2; }},
        {"the HUD text", [](Scene& s) { s.texts[0].text = "MOVED"; }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        GlRenderer r(embeddedAsset, &EglOffscreen::glProc, "");
        Scene s = base;
        const auto first = draw(s, r, 1);
        EXPECT_EQ(draw(s, r, 2), first);
        c.apply(s);
        EXPECT_EQ(draw(s, r), fresh(s));
        EXPECT_EQ(draw(s, r, 2), fresh(s)) << "and drawn again";
    }
}

}  // namespace velmora
