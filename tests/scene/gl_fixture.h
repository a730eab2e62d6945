// SPDX-License-Identifier: MIT
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/assets.h"
#include "platform/egl/egl_offscreen.h"
#include "scene/gl/gl_renderer.h"
#include "scene/scene_model.h"

namespace velmora {

// One offscreen GL context per suite of renderer tests, and helpers to read what was drawn.
// Without a context the tests fail: a renderer test that cannot see must not pass.
inline constexpr int kW = 640, kH = 480;

class GlRenderFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        ctx_ = egl::EglOffscreen::create(kW, kH, error).release();
        if (!ctx_) contextError() = error;
    }
    static void TearDownTestSuite() {
        delete ctx_;
        ctx_ = nullptr;
    }
    void SetUp() override {
        if (!ctx_) GTEST_FAIL() << "no offscreen OpenGL: " << contextError();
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

    static std::string& contextError() {
        static std::string error;
        return error;
    }
    static inline egl::EglOffscreen* ctx_ = nullptr;
};

}  // namespace velmora
