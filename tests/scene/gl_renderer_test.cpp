// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

#include <GL/gl.h>

#include "core/numerics.h"
#include "scene/bitmap_font.h"
#include "gl_fixture.h"

namespace velmora {
using egl::EglOffscreen;

namespace {
class GlRendering : public GlRenderFixture {};
}  // namespace

// Names the driver holds in the current context, counted by asking it about each candidate.
struct LiveNames {
    int textures = 0, lists = 0, buffers = 0, framebuffers = 0, renderbuffers = 0;
    bool operator==(const LiveNames&) const = default;
    friend std::ostream& operator<<(std::ostream& o, const LiveNames& n) {
        return o << n.textures << " textures, " << n.lists << " lists, " << n.buffers << " buffers, "
                 << n.framebuffers << " framebuffers, " << n.renderbuffers << " renderbuffers";
    }
};

LiveNames liveNames() {
    using IsBufferFn = GLboolean (*)(GLuint);
    auto isBuffer = reinterpret_cast<IsBufferFn>(EglOffscreen::glProc("glIsBuffer"));
    auto isFramebuffer = reinterpret_cast<IsBufferFn>(EglOffscreen::glProc("glIsFramebuffer"));
    auto isRenderbuffer = reinterpret_cast<IsBufferFn>(EglOffscreen::glProc("glIsRenderbuffer"));
    LiveNames n;
    for (GLuint name = 1; name <= 8192; ++name) {
        n.textures += glIsTexture(name) == GL_TRUE;
        n.lists += glIsList(name) == GL_TRUE;
        if (isBuffer) n.buffers += isBuffer(name) == GL_TRUE;
        if (isFramebuffer) n.framebuffers += isFramebuffer(name) == GL_TRUE;
        if (isRenderbuffer) n.renderbuffers += isRenderbuffer(name) == GL_TRUE;
    }
    return n;
}

TEST_F(GlRendering, ARendererMadeAndDestroyedInALoopLeavesNoNamesBehind) {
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
    s.sunRaysSeeded = true;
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
    // Every other renderer draws the globe's edge with several samples.
    for (int cycle = 0; cycle < 20; ++cycle) {
        SCOPED_TRACE(cycle);
        {
            GlRenderer r(embeddedAsset, &EglOffscreen::glProc, "", cycle % 2 ? 4 : kAutoSamples);
            r.prepareSunFlare(s);
            draw(s, r, 3);
            during = liveNames();
            ASSERT_GE(during.textures, before.textures + 4) << "lit globe, sprite, font, ray picture";
            ASSERT_GE(during.lists, before.lists + 6);
            if (cycle % 2) {
                ASSERT_GT(r.samples(), 0);
                ASSERT_GT(during.framebuffers, before.framebuffers) << "the multisample buffer";
                ASSERT_GT(during.renderbuffers, before.renderbuffers);
            }
        }
        ASSERT_EQ(liveNames(), before);
    }
    EXPECT_GT(during.buffers, before.buffers) << "the stars went into a buffer object";
}

// Whatever the renderer keeps between frames (lists, buffers, the baked globe) never shows an
// old picture: a still view drawn again is the same picture, and after any change it is what a
// renderer that has drawn nothing before makes of the scene.
TEST_F(GlRendering, AStillViewDrawsTheSamePictureAndAnyChangeDrawsWhatAFreshRendererWould) {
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

    // What a renderer that has drawn nothing before makes of a scene, with the samples asked for.
    int samples = kAutoSamples;
    auto fresh = [&](Scene s) {
        GlRenderer r(embeddedAsset, &EglOffscreen::glProc, "", samples);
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
    // The multisample buffer is kept between frames too.
    for (int asked : {kAutoSamples, 4})
        for (const Change& c : changes) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(asked);
            samples = asked;
            GlRenderer r(embeddedAsset, &EglOffscreen::glProc, "", samples);
            Scene s = base;
            const auto first = draw(s, r, 1);
            EXPECT_EQ(draw(s, r, 2), first);
            c.apply(s);
            EXPECT_EQ(draw(s, r), fresh(s));
            EXPECT_EQ(draw(s, r, 2), fresh(s)) << "and drawn again";
        }
}

}  // namespace velmora
