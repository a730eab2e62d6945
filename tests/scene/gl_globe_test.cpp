// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <GL/gl.h>

#include "core/numerics.h"
#include "scene/globe_bake.h"
#include "scene/materials.h"
#include "gl_fixture.h"

namespace velmora {
using egl::EglOffscreen;

namespace {
class GlGlobe : public GlRenderFixture {};
}  // namespace

TEST_F(GlGlobe, DaySideShowsTheMapAndNightSideTheCityLights) {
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

namespace {

bool isDenseMapName(std::string_view name) { return name == "Day_2x" || name == "Night_2x" || name == "Day_4x"; }

// A scene whose globe covers the view, magnified past the dense maps' threshold; the turn puts
// the day side (or the night side, with its city lights) in front of the camera.
Scene magnifiedGlobe(Scene s, double turn, double zoom = 4) {
    setTurnAngle(s, turn);
    s.camera.azimuth = 0;
    s.camera.height = 0;
    s.camera.focalLength *= zoom;
    s.sky.stars.clear();
    return s;
}

}  // namespace

// The choice is made from the globe's size on screen: the figure the formula gives must be the
// disc the renderer draws.
TEST_F(GlGlobe, TheMagnificationIsTheDrawnDiscsWidthOverHalfTheMap) {
    GlRenderer r(embeddedAsset, &EglOffscreen::glProc, "GL_ARB_texture_env_combine");
    Scene s = baseScene();
    s.earthCombiner = false;
    s.sky.stars.clear();
    setTurnAngle(s, -20);
    s.camera.azimuth = 0;
    s.camera.height = 0;
    TexturePixels white;
    white.width = white.height = 1;
    white.levels = {std::vector<unsigned char>(4, 255)};
    r.adoptPicture({MaterialLibraryId::Main, 0}, white);
    const auto rgb = draw(s, r);
    int left = kW, right = -1;
    for (int x = 0; x < kW; ++x)
        if (lum(rgb, x, kH / 2) > 8) left = std::min(left, x), right = std::max(right, x);
    ASSERT_GT(right, left);
    EXPECT_NEAR(right - left + 1, globeMapMagnification(s, kW, 1024) * 512, 2.0);
}

TEST(GlobeMaps, ViewsThatMagnifyAMapMoreThanOneAndAHalfTimesTakeTheMapsOfTwiceItsDensity) {
    struct Case {
        int hudWidth, deviceWidth;
        double magnification;  // screen pixels per 1x texel, about
        Density density;
    } cases[] = {
        {960, 960, 0.83, Density::X1},   {1280, 1280, 1.11, Density::X1}, {1600, 1600, 1.39, Density::X1},
        {1920, 1920, 1.66, Density::X2}, {2560, 2560, 2.22, Density::X2}, {3440, 3440, 2.98, Density::X2},
        {3840, 3840, 3.33, Density::X4}, {7680, 7680, 6.66, Density::X4},
        {1280, 2560, 2.22, Density::X2},  // a 1280-pixel HUD drawn at 2x: the device's pixels count
        {1920, 3840, 3.33, Density::X4},  {250, 250, 0.22, Density::X1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deviceWidth);
        Scene s = makeDeclaredScene();
        s.viewWidth = c.hudWidth;
        s.viewHeight = c.hudWidth * 9 / 16;
        s.camera.focalLength = c.hudWidth * 80.0 / 800.0;  // as the layout sets it
        EXPECT_NEAR(globeMapMagnification(s, c.deviceWidth, 1024), c.magnification, 0.01);
        EXPECT_EQ(mapDensityFor(s, c.deviceWidth), c.density);
        EXPECT_EQ(usesDenseMaps(s, c.deviceWidth), c.density != Density::X1);
    }
}

TEST_F(GlGlobe, AMagnifiedGlobeDecodesThe2xMapsOnceAndAViewThatDoesNotNever) {
    std::map<std::string, int> asked;
    GlRenderer r([&asked](std::string_view name) {
        ++asked[std::string(name)];
        return embeddedAsset(name);
    }, &EglOffscreen::glProc, "");
    Scene s = baseScene();
    setTurnAngle(s, -20);
    draw(s, r, 2);
    for (const auto& [name, count] : asked) EXPECT_FALSE(isDenseMapName(name)) << name;
    draw(magnifiedGlobe(s, -20), r, 2);
    draw(magnifiedGlobe(s, 160), r, 2);
    EXPECT_EQ(asked["Day_2x"], 1);
    EXPECT_EQ(asked["Night_2x"], 1);
    EXPECT_EQ(asked.count("Day_4x"), 0u);
    // Twice as close the 2x map is magnified too: the 4x day map, over the 2x night map.
    ASSERT_EQ(mapDensityFor(magnifiedGlobe(s, 160, 8), kW), Density::X4);
    draw(magnifiedGlobe(s, 160, 8), r, 2);
    draw(magnifiedGlobe(s, -20, 8), r, 2);
    EXPECT_EQ(asked["Day_4x"], 1);
    EXPECT_EQ(asked["Day_2x"], 1);
    EXPECT_EQ(asked["Night_2x"], 1);
}

// A live show draws the 1x bake at once and the dense one once it is done on another core,
// and then exactly what a recording draws; the finished bake alone asks for a new frame.
TEST_F(GlGlobe, ALiveGlobeDrawsThe1xBakeUntilTheDenseOneIsDone) {
    for (double zoom : {4.0, 8.0}) {
        SCOPED_TRACE(zoom);
        const Scene s = magnifiedGlobe(baseScene(), -20, zoom);
        GlRenderer exact(embeddedAsset, &EglOffscreen::glProc, "");
        const auto dense = draw(s, exact);
        const auto oneX = [&] {
            GlRenderer r([](std::string_view n) { return isDenseMapName(n) ? std::span<const std::byte>{} : embeddedAsset(n); },
                         &EglOffscreen::glProc, "");
            return draw(s, r);
        }();
        ASSERT_NE(dense, oneX);
        GlRenderer live(embeddedAsset, &EglOffscreen::glProc, "");
        live.bakeGlobeInBackground(true);
        EXPECT_EQ(draw(s, live), oneX) << "the first frame waits for no dense map";
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (live.globeBakesFinished() == 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(live.globeBakesFinished(), 1u);
        EXPECT_EQ(draw(s, live), dense);
        EXPECT_EQ(draw(s, live), dense);
        EXPECT_EQ(live.globeBakesFinished(), 1u);
    }
}

// The globe and its markers are drawn without reading depth: a drawable whose depth holds
// anything (here the nearest value, which fails every depth test) shows the same picture; a
// marker facing the eye is drawn over the globe, one past the limb or on the far side is not.
TEST_F(GlGlobe, TheGlobeAndItsMarkersNeedNoDepthBuffer) {
    GlRenderer r(embeddedAsset, &EglOffscreen::glProc, "");
    // Turned by nothing, the globe's frame is the world's; the eye looks down -Z at longitude 0.
    Scene bare = baseScene();
    setTurnAngle(bare, 0);
    bare.camera.azimuth = 0;
    bare.camera.height = 0;
    bare.camera.focalLength *= 2;  // markers a few pixels wide
    bare.sky.stars.clear();
    struct Case {
        const char* where;
        double longitude;
        bool seen;
    } cases[] = {{"facing the eye", 0, true},
                 {"towards the limb", 60, true},
                 {"just past the limb", 80, false},
                 {"on the far side", 180, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        Scene s = bare;
        const double lon = degToRad(c.longitude);
        s.markers = {{{0.5 * std::sin(lon), 0, 0.5 * std::cos(lon)}, false}};
        const auto unmarked = draw(s, r);
        s.markers[0].visible = true;
        const auto marked = draw(s, r);
        EXPECT_GT(disc(marked, 100, 255).first, 20) << "the globe is drawn";
        glDepthMask(GL_TRUE);
        glClearDepth(0);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glClearDepth(1);
        r.render(s, RenderTarget{0, 0, kW, kH, 1, true, true});
        std::vector<unsigned char> anyDepth;
        ctx_->readPixels(anyDepth);
        EXPECT_EQ(anyDepth, marked);

        int changed = 0;
        for (std::size_t i = 0; i < marked.size(); i += 3)
            changed += marked[i] != unmarked[i] || marked[i + 1] != unmarked[i + 1] || marked[i + 2] != unmarked[i + 2];
        if (c.seen) EXPECT_GE(changed, 8) << "the marker shows";
        else EXPECT_EQ(changed, 0);
    }
}

// A globe that magnifies its picture is filtered plainly, one drawn smaller through the mipmaps.
// A day map of one-texel squares shows which: plain filtering keeps black and white apart where
// texels are minified (the band next to the limb, or the whole of a small globe), the mipmaps
// give the grey that averages them.
TEST_F(GlGlobe, TheFilterFollowsTheGlobesSizeOnScreen) {
    constexpr int kMap = 512;
    TexturePixels squares;
    squares.width = kMap;
    squares.height = kMap / 2;
    squares.levels = {std::vector<unsigned char>(static_cast<std::size_t>(kMap) * kMap / 2 * 4, 255)};
    for (int y = 0; y < kMap / 2; ++y)
        for (int x = 0; x < kMap; ++x)
            if ((x + y) % 2)
                for (int c = 0; c < 3; ++c) squares.levels[0][(static_cast<std::size_t>(y) * kMap + x) * 4 + c] = 0;
    // The spread of grey levels along the equator between two fractions of the disc's radius,
    // on both sides of its centre.
    auto spread = [](const std::vector<unsigned char>& rgb, int left, int right, double from, double to) {
        const double centre = (left + right) / 2.0, radius = (right - left) / 2.0;
        double sum = 0, squares = 0;
        int n = 0;
        for (int x = left; x <= right; ++x) {
            const double r = std::abs(x - centre) / radius;
            if (r < from || r > to) continue;
            const double l = lum(rgb, x, kH / 2);
            sum += l, squares += l * l, ++n;
        }
        EXPECT_GT(n, 4);
        return std::sqrt(std::max(0.0, squares / n - (sum / n) * (sum / n)));
    };
    struct Case {
        const char* view;
        double focalScale;
        double magnification;  // screen pixels per texel across the globe's width
        bool plain;
    } cases[] = {{"a globe that magnifies the map", 1.0, 1.13, true}, {"a small globe, as in a preview", 0.25, 0.28, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        GlRenderer r(embeddedAsset, &EglOffscreen::glProc, "GL_ARB_texture_env_combine");
        r.adoptPicture({MaterialLibraryId::Main, 0}, squares);
        Scene s = baseScene();
        s.earthCombiner = false;
        s.light.ambient = {1.3f, 1.3f, 1.7f, 1};  // every texel lit fully: the squares as they are
        s.sky.stars.clear();
        setTurnAngle(s, -20);
        s.camera.azimuth = 0;
        s.camera.height = 0;
        s.camera.focalLength *= c.focalScale;
        ASSERT_NEAR(globeMapMagnification(s, kW, kMap), c.magnification, 0.01);
        const auto rgb = draw(s, r);
        int left = kW, right = -1;
        for (int x = 0; x < kW; ++x)
            if (lum(rgb, x, kH / 2) > 0) left = std::min(left, x), right = std::max(right, x);
        ASSERT_GT(right - left, 40);
        // Measured: the band 31.6 plain, 20.8 through the mipmaps; the small face 19.8 plain, 4.4.
        if (c.plain) EXPECT_GT(spread(rgb, left, right, 0.9, 0.97), 26) << "the band at the limb is not averaged";
        else EXPECT_LT(spread(rgb, left, right, 0.0, 0.6), 12) << "the face is the squares' grey";
    }
}

TEST_F(GlGlobe, AMissingOrDamaged2xMapFallsBackToThe1xOne) {
    // The reference: the 2x names answered with the 1x maps' bytes.
    auto oneX = [](std::string_view name) {
        return embeddedAsset(isDenseMapName(name) ? name.substr(0, name.size() - kDenseAssetSuffix.size()) : name);
    };
    static const std::vector<std::byte> junk(3000, std::byte{0x5a});
    struct Case {
        const char* what;
        AssetSource assets;
    } cases[] = {
        {"missing", [](std::string_view n) { return isDenseMapName(n) ? std::span<const std::byte>{} : embeddedAsset(n); }},
        {"cut short", [](std::string_view n) {
             auto b = embeddedAsset(n);
             return isDenseMapName(n) ? b.first(b.size() / 2) : b;
         }},
        {"not a JPEG", [](std::string_view n) { return isDenseMapName(n) ? std::span<const std::byte>(junk) : embeddedAsset(n); }},
    };
    // The day side, and the night side where the night map's lights show.
    for (double turn : {-20.0, 160.0}) {
        SCOPED_TRACE(turn);
        const Scene s = magnifiedGlobe(baseScene(), turn);
        auto frameWith = [&](const AssetSource& assets) {
            GlRenderer r(assets, &EglOffscreen::glProc, "");
            return draw(s, r, 2);
        };
        const auto fallback = frameWith(oneX);
        for (const Case& c : cases) EXPECT_EQ(frameWith(c.assets), fallback) << c.what;
        // With its 2x maps the same view draws the denser maps; the fallback still shows a map.
        EXPECT_NE(frameWith(embeddedAsset), fallback);
        EXPECT_GT(disc(fallback, 150, 255).first, turn < 0 ? 40 : 3);
    }
}

TEST_F(GlGlobe, WithoutTheCombinerTheNightSideIsTheDimDayMap) {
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

TEST_F(GlGlobe, TheBakedGlobeDrawsWhatTheLitMapsDrew) {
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

}  // namespace velmora
