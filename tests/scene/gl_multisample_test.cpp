// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#define GL_GLEXT_PROTOTYPES 0
#include <GL/gl.h>
#include <GL/glext.h>

#include "gl_fixture.h"

namespace velmora {
using egl::EglOffscreen;

namespace {

class GlMultisample : public GlRenderFixture {
protected:
    void SetUp() override {
        GlRenderFixture::SetUp();
        if (HasFatalFailure()) return;
        // The pixel tests force samples on this driver: it must be able to draw them.
        GlRenderer probe(embeddedAsset, &EglOffscreen::glProc, "", 4);
        ASSERT_TRUE(probe.caps().multisampleFramebuffer);
        ASSERT_GE(probe.samples(), 2);
    }

    // The lit day side facing the camera, on a black sky with nothing else in it.
    static Scene globeOnly(int width = kW) {
        Scene s = baseScene();
        s.viewWidth = width;
        s.camera.focalLength = width / 10.0;
        setTurnAngle(s, -20);
        s.camera.azimuth = 0;
        s.camera.height = 0;
        s.sky.stars.clear();
        s.markers.clear();
        s.texts.clear();
        s.sprites.clear();
        s.overlay.clear();
        return s;
    }

    static std::vector<unsigned char> read() {
        std::vector<unsigned char> rgb;
        ctx_->readPixels(rgb);
        return rgb;
    }

    // Pixels at the limb, told by the single-sampled picture: its sky pixels beside a lit globe
    // pixel and its lit globe pixels beside the sky. A smooth edge gives the first some of the
    // globe's colour and the second some of the sky's.
    struct Limb {
        int outside = 0, outsideTinted = 0, inside = 0, insideDimmed = 0;
        int far = 0, farChanged = 0;  // pixels over two away from the limb; those changed by more than 2
        double interiorError = 0;     // mean difference inside the disc, away from the limb
    };

    static Limb limbOf(const std::vector<unsigned char>& single, const std::vector<unsigned char>& frame,
                       int x0 = 0, int x1 = kW) {
        constexpr int kLit = 20;
        Limb l;
        double interiorSum = 0;
        int interior = 0;
        for (int y = 2; y < kH - 2; ++y)
            for (int x = x0 + 2; x < x1 - 2; ++x) {
                const int v = lum(single, x, y), f = lum(frame, x, y);
                int brightest = 0;
                bool nextToSky = false, nearLimb = false;
                for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    const int n = lum(single, x + dx, y + dy);
                    brightest = std::max(brightest, n);
                    nextToSky = nextToSky || n == 0;
                }
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx)
                        nearLimb = nearLimb || ((lum(single, x + dx, y + dy) == 0) != (v == 0));
                if (v == 0 && brightest >= kLit) {
                    ++l.outside;
                    l.outsideTinted += f > 0 && f < brightest;
                }
                if (v >= kLit && nextToSky) {
                    ++l.inside;
                    l.insideDimmed += f < v * 9 / 10;
                }
                if (!nearLimb) {
                    ++l.far;
                    l.farChanged += std::abs(f - v) > 2;
                    if (v > 0) {
                        interiorSum += std::abs(f - v);
                        ++interior;
                    }
                }
            }
        l.interiorError = interior ? interiorSum / interior : 0;
        return l;
    }
};

}  // namespace

TEST_F(GlMultisample, ForcedSamplesSmoothTheLimbAndLeaveTheRestOfThePicture) {
    const Scene s = globeOnly();
    GlRenderer single(embeddedAsset, &EglOffscreen::glProc, "", 0);
    const auto off = draw(s, single);
    GlRenderer automatic(embeddedAsset, &EglOffscreen::glProc, "");
    EXPECT_EQ(automatic.samples(), automatic.caps().softwareRenderer ? 0 : std::min(4, automatic.caps().maxSamples));
    if (automatic.caps().softwareRenderer) {
        EXPECT_EQ(draw(s, automatic), off) << "software draws one sample, as before";
    }
    GlRenderer smooth(embeddedAsset, &EglOffscreen::glProc, "", 4);
    const auto on = draw(s, smooth);
    const Limb l = limbOf(off, on);
    ASSERT_GT(l.outside, 250) << "the lit limb is in view";
    ASSERT_GT(l.inside, 250);
    EXPECT_GT(l.outsideTinted, l.outside / 3) << "sky pixels at the edge take some of the globe";
    EXPECT_GT(l.insideDimmed, l.inside / 3) << "globe pixels at the edge take some of the sky";
    EXPECT_LT(l.farChanged, l.far / 200) << "away from the limb the picture stays";
    EXPECT_LT(l.interiorError, 0.5);
}

// Views side by side share the drawable and the buffer: each view's resolve copies only its own
// part, so the second leaves the first as it was drawn, and both are smooth.
TEST_F(GlMultisample, ViewsSideBySideEachResolveIntoTheirOwnPart) {
    constexpr int kHalf = kW / 2;
    const Scene left = globeOnly(kHalf);
    Scene right = globeOnly(kHalf);
    setTurnAngle(right, 40);
    auto drawBoth = [&](GlRenderer& r) {
        r.clearDrawable(kW, kH);
        r.render(left, RenderTarget{0, 0, kHalf, kH, 1, true, true});
        r.render(right, RenderTarget{kHalf, 0, kHalf, kH, 1, false, true});
        return read();
    };
    auto drawOne = [&](GlRenderer& r, const Scene& s, int x) {
        r.clearDrawable(kW, kH);
        r.render(s, RenderTarget{x, 0, kHalf, kH, 1, true, true});
        return read();
    };
    GlRenderer single(embeddedAsset, &EglOffscreen::glProc, "", 0);
    GlRenderer smooth(embeddedAsset, &EglOffscreen::glProc, "", 4);
    const auto off = drawBoth(single);
    const auto both = drawBoth(smooth);
    const auto leftAlone = drawOne(smooth, left, 0);
    const auto rightAlone = drawOne(smooth, right, kHalf);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const auto& alone = x < kHalf ? leftAlone : rightAlone;
            const std::size_t i = (static_cast<std::size_t>(y) * kW + x) * 3;
            ASSERT_TRUE(std::equal(&both[i], &both[i] + 3, &alone[i])) << x << "," << y;
        }
    for (auto [x0, x1] : {std::pair{0, kHalf}, {kHalf, kW}}) {
        SCOPED_TRACE(x0);
        const Limb l = limbOf(off, both, x0, x1);
        ASSERT_GT(l.outside, 100);
        EXPECT_GT(l.outsideTinted, l.outside / 3);
        EXPECT_LT(l.farChanged, l.far / 200);
    }
}

// The buffer follows the window's size, growing and shrinking, and keeps nothing of an earlier
// frame, also where the drawable was cleared once for all its views: every frame is the one a
// renderer that has drawn nothing before draws.
TEST_F(GlMultisample, AResizedOrChangedViewDrawsWhatAFreshRendererWould) {
    struct Frame {
        int width;
        double azimuth;
        bool globe;
    } frames[] = {{kW / 2, 0, true}, {kW, 0, true}, {kW, 0, false}, {kW / 4, 0, true}, {kW / 4, 40, true},
                  {kW, -30, true}};
    for (bool clearedOnce : {false, true}) {
        SCOPED_TRACE(clearedOnce ? "the drawable cleared once" : "the view clears its part");
        GlRenderer kept(embeddedAsset, &EglOffscreen::glProc, "", 4);
        for (const Frame& f : frames) {
            SCOPED_TRACE(f.width);
            Scene s = globeOnly(f.width);
            s.camera.azimuth = f.azimuth;
            s.globeVisible = f.globe;
            const RenderTarget target{0, 0, f.width, kH, 1, true, clearedOnce};
            auto drawn = [&](GlRenderer& r) {
                r.clearDrawable(kW, kH);
                r.render(s, target);
                return read();
            };
            GlRenderer fresh(embeddedAsset, &EglOffscreen::glProc, "", 4);
            EXPECT_TRUE(drawn(kept) == drawn(fresh));
        }
        EXPECT_EQ(kept.samples(), 4);
    }
}

// A framebuffer object bound by the caller (as a recording's target may be) receives the
// picture and stays bound; a buffer the driver cannot make leaves the picture single-sampled.
TEST_F(GlMultisample, ThePictureGoesToTheBoundFramebufferAndARefusedBufferDrawsOneSample) {
    auto proc = [](const char* name) { return EglOffscreen::glProc(name); };
    auto genFramebuffers = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(proc("glGenFramebuffers"));
    auto bindFramebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(proc("glBindFramebuffer"));
    auto deleteFramebuffers = reinterpret_cast<PFNGLDELETEFRAMEBUFFERSPROC>(proc("glDeleteFramebuffers"));
    auto genRenderbuffers = reinterpret_cast<PFNGLGENRENDERBUFFERSPROC>(proc("glGenRenderbuffers"));
    auto bindRenderbuffer = reinterpret_cast<PFNGLBINDRENDERBUFFERPROC>(proc("glBindRenderbuffer"));
    auto renderbufferStorage = reinterpret_cast<PFNGLRENDERBUFFERSTORAGEPROC>(proc("glRenderbufferStorage"));
    auto framebufferRenderbuffer =
        reinterpret_cast<PFNGLFRAMEBUFFERRENDERBUFFERPROC>(proc("glFramebufferRenderbuffer"));
    auto deleteRenderbuffers = reinterpret_cast<PFNGLDELETERENDERBUFFERSPROC>(proc("glDeleteRenderbuffers"));
    ASSERT_TRUE(genFramebuffers && bindFramebuffer && deleteFramebuffers && genRenderbuffers && bindRenderbuffer &&
                renderbufferStorage && framebufferRenderbuffer && deleteRenderbuffers);
    const Scene s = globeOnly();
    GlRenderer smooth(embeddedAsset, &EglOffscreen::glProc, "", 4);
    const auto expected = draw(s, smooth);

    GLuint fbo = 0, colour = 0;
    genFramebuffers(1, &fbo);
    genRenderbuffers(1, &colour);
    bindRenderbuffer(GL_RENDERBUFFER, colour);
    renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kW, kH);
    bindFramebuffer(GL_FRAMEBUFFER, fbo);
    framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    smooth.render(s);
    GLint bound = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, static_cast<GLint>(fbo));
    std::vector<unsigned char> got(static_cast<std::size_t>(kW) * kH * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kW, kH, GL_RGB, GL_UNSIGNED_BYTE, got.data());
    bindFramebuffer(GL_FRAMEBUFFER, 0);
    deleteFramebuffers(1, &fbo);
    deleteRenderbuffers(1, &colour);
    std::vector<unsigned char> topDown(got.size());
    const std::size_t row = static_cast<std::size_t>(kW) * 3;
    for (int y = 0; y < kH; ++y) std::copy_n(&got[static_cast<std::size_t>(kH - 1 - y) * row], row, &topDown[y * row]);
    // The same picture, but for rounding in a resolve into another colour format.
    int largestDifference = 0;
    for (std::size_t i = 0; i < got.size(); ++i)
        largestDifference = std::max(largestDifference, std::abs(topDown[i] - expected[i]));
    EXPECT_LE(largestDifference, 1) << "the framebuffer object holds the picture the window got";

    // A view beyond the largest buffer the driver makes: the renderer gives samples up and
    // draws as with none.
    GLint largest = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
    ASSERT_GT(largest, 0);
    GlRenderer refused(embeddedAsset, &EglOffscreen::glProc, "", 4);
    refused.render(s, RenderTarget{largest, 0, kW, kH});
    EXPECT_EQ(refused.samples(), 0);
    GlRenderer single(embeddedAsset, &EglOffscreen::glProc, "", 0);
    EXPECT_TRUE(draw(s, refused) == draw(s, single));
    while (glGetError() != GL_NO_ERROR) {
    }
}

}  // namespace velmora
