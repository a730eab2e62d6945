// SPDX-License-Identifier: MIT
#include "scene/gl/gl_renderer.h"

#include <cmath>
#include <utility>

#include "scene/gl/gl_common.h"
#include "scene/gl/gl_flares.h"
#include "scene/gl/gl_globe.h"
#include "scene/gl/gl_hud.h"
#include "scene/gl/gl_material_textures.h"
#include "scene/gl/gl_multisample.h"
#include "scene/gl/gl_sky.h"
#include "scene/gl/gl_stars.h"
#include "scene/globe_bake.h"

namespace velmora {

struct GlRenderer::Impl {
    GlDriver driver;
    gl::MaterialTextures textures;
    gl::SkyBands sky;
    gl::Stars stars;
    gl::Globe globe;
    gl::Flares flares;
    gl::Hud hud;
    gl::MultisampleBuffer multisample;
    int samples = 0;
    long framesRendered = 0;

    Impl(AssetSource assets, GlProcLoader loader, const std::string& hidden, int requestedSamples)
        : driver(loadGlDriver(loader, hidden)),
          textures(std::move(assets), driver.caps),
          stars(driver.fn),
          globe(driver.caps, textures),
          flares(driver.caps),
          hud(textures),
          multisample(driver.fn),
          samples(driver.caps.samplesFor(requestedSamples)) {}

    ~Impl() {
        multisample.destroy();
        hud.destroy();
        flares.destroy();
        globe.destroy();
        stars.destroy();
        sky.destroy();
        textures.destroy();
    }

    // multisampled: drawn into the multisample buffer, where only the globe's edges take samples.
    void drawScene3d(const WorldScene& w, const ViewScene& v, double pixelScale, bool cleared, int deviceWidth,
                     bool multisampled) {
        if (!cleared) {
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(v.projectionMatrix().toFloat().data());
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(v.viewMatrix().toFloat().data());

        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, &kGlobalAmbient.r);
        // Parallel light from where the sun stands (+Z in the designed sky), as the globe's bake assumes.
        const Vec3& sun = w.light.flarePosition;
        const double sunDistance = std::sqrt(sun.x * sun.x + sun.y * sun.y + sun.z * sun.z);
        const float lightDir[4] = {static_cast<float>(sun.x / sunDistance), static_cast<float>(sun.y / sunDistance),
                                   static_cast<float>(sun.z / sunDistance), 0};
        glLightfv(GL_LIGHT0, GL_POSITION, lightDir);
        glLightfv(GL_LIGHT0, GL_AMBIENT, &w.light.ambient.r);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, &w.light.diffuse.r);
        const float white[4] = {1, 1, 1, 1};
        glLightfv(GL_LIGHT0, GL_SPECULAR, white);
        glEnable(GL_LIGHT0);

        const gl::SkyPlacement dome = gl::skyPlacement(v);
        gl::beginSky(dome);
        sky.draw(w.sky.bands);
        stars.draw(v, dome, pixelScale);
        gl::endSky();
        if (!w.globeVisible) return;
        // Stars keep their smoothed points and the sky its bands exactly: only the globe's
        // limb and markers are sampled more than once a pixel.
        if (multisampled) glEnable(GL_MULTISAMPLE);
        globe.draw(w, v, deviceWidth);
        if (multisampled) glDisable(GL_MULTISAMPLE);
    }

    void clearView(const RenderTarget& t) {
        if (t.width <= 0 || t.height <= 0) return;
        glScissor(t.x, t.y, t.width, t.height);
        glEnable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }

    void render(const WorldScene& w, const ViewScene& v, const RenderTarget& t) {
        globe.build();
        // Drawing, clearing included, stays inside the target's part of the drawable.
        RenderTarget area = t;
        if (area.width <= 0 || area.height <= 0) {
            area.width = v.viewWidth;
            area.height = v.viewHeight;
        }
        glViewport(area.x, area.y, area.width, area.height);
        glScissor(area.x, area.y, area.width, area.height);
        glEnable(GL_SCISSOR_TEST);
        hud.setScale(t.hudScale);
        glShadeModel(GL_SMOOTH);
        glDisable(GL_FOG);
        sky.sync(w.sky.bands);
        stars.sync(w.sky.stars);
        // Drawn afresh every time: with the globe's lighting baked, the sky, stars and globe cost
        // a software rasteriser less than copying a kept picture of them in and drawing it back.
        // With samples, the 3D picture goes through the multisample buffer; flares and HUD are
        // drawn after its resolve, straight into the target.
        const bool multisampled =
            samples > 0 && multisample.begin(samples, area.x, area.y, area.width, area.height, t.countFrame);
        if (multisampled) {
            glDisable(GL_MULTISAMPLE);
            drawScene3d(w, v, t.hudScale, false, area.width, true);
            glEnable(GL_MULTISAMPLE);
            // A driver that refuses the resolve gets the picture drawn again without samples.
            if (!multisample.resolve(area.x, area.y, area.width, area.height))
                drawScene3d(w, v, t.hudScale, t.cleared, area.width, false);
        } else {
            drawScene3d(w, v, t.hudScale, t.cleared, area.width, false);
        }
        if (w.siteFlareDrawn(v)) flares.draw(v, w.siteFlare, w.siteFlareWorldPosition(), false, t.hudScale);
        if (w.sunFlareDrawn(v)) flares.draw(v, w.sunFlare, w.light.flarePosition, true, t.hudScale);
        hud.drawTexts(v);
        hud.drawSprites(v);
        hud.drawOverlay(v);
        // Depth writes back on, as a context starts, for whatever draws next (nothing here reads depth).
        glDepthMask(GL_TRUE);
        glDisable(GL_SCISSOR_TEST);
        if (t.countFrame) ++framesRendered;
    }
};

GlRenderer::GlRenderer(AssetSource assets, GlProcLoader loader, std::string hiddenExtensions, int samples)
    : impl_(std::make_unique<Impl>(std::move(assets), loader, hiddenExtensions, samples)) {}

// Defined here because unique_ptr needs the complete Impl to delete it.
GlRenderer::~GlRenderer() = default;

const GlCaps& GlRenderer::caps() const { return impl_->driver.caps; }

int GlRenderer::samples() const { return impl_->multisample.broken() ? 0 : impl_->samples; }

void GlRenderer::prepareSunFlare(const WorldScene& world, const ViewScene& view) {
    impl_->flares.prepareSunPicture(world, view, impl_->framesRendered == 0);
}

void GlRenderer::render(const WorldScene& world, const ViewScene& view, const RenderTarget& target) {
    impl_->render(world, view, target);
}

void GlRenderer::clearView(const RenderTarget& target) { impl_->clearView(target); }

void GlRenderer::clearDrawable(int width, int height) {
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

void GlRenderer::bakeGlobeInBackground(bool on) { impl_->globe.bakeInBackground(on); }

unsigned long GlRenderer::globeBakesFinished() const { return impl_->globe.finishedBakes(); }

void GlRenderer::adoptPicture(MaterialRef ref, TexturePixels pixels) { impl_->textures.adopt(ref, std::move(pixels)); }

}  // namespace velmora
