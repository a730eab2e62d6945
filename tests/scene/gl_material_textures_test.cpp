// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <GL/gl.h>

#include "platform/image_decoder.h"
#include "scene/materials.h"
#include "gl_fixture.h"

namespace velmora {
using egl::EglOffscreen;

namespace {
class GlTextures : public GlRenderFixture {};
}  // namespace

TEST_F(GlTextures, AnAdoptedPictureIsDrawnInsteadOfTheDecodedOne) {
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

TEST_F(GlTextures, ViewsOfUsualDensityNeverDecodeThe2xPicturesAndDenseOnesDecodeEachOnce) {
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

TEST_F(GlTextures, AMissingOrDamaged2xPictureFallsBackToThe1xOne) {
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

TEST_F(GlTextures, OurMipmapChainIsTheOneTheDriverWouldBuild) {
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

}  // namespace velmora
