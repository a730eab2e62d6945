// SPDX-License-Identifier: MIT
#include "scene/gl/gl_flares.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/numerics.h"
#include "scene/gl/gl_common.h"

namespace velmora::gl {

namespace {

// The rays of a flare from a generator, at unit radius.
void emitRays(ProcessRandom& rng, int n) {
    glBegin(GL_LINES);
    for (int i = 0; i < n; ++i) {
        double rho = rng.next();
        if (i % 2 == 1) rho *= 1.5;
        double a = degToRad(i * 360.0 / (n - 1));
        glColor4f(1, 0.8f, 0.5f, 0.05f);
        glVertex2d(0, 0);
        glColor4f(0.5f, 0.2f, 0, 0);
        glVertex2d(std::cos(a) * rho, std::sin(a) * rho);
    }
    glEnd();
}

}  // namespace

// The ray lines of a flare drawn without a ray picture. The pattern is the flare's seed's, so it
// is compiled once per seed and resolution, from a generator of its own: the process's one is
// left as it was, as when the rays are drawn directly.
unsigned Flares::rayPatternList(const LensFlare& f, int slot) {
    RayPattern& p = rayPatterns_[static_cast<std::size_t>(slot)];
    if (p.list && p.seed == f.seed && p.resolution == f.resolution) return p.list;
    if (!p.list) p.list = glGenLists(1);
    p.seed = f.seed;
    p.resolution = f.resolution;
    ProcessRandom rng;
    rng.state = f.seed;
    glNewList(p.list, GL_COMPILE);
    emitRays(rng, 20 * std::max(1, f.resolution));
    glEndList();
    return p.list;
}

// Streaks at unit radius from angle 0; the matrix turns them by StreakAngle.
unsigned Flares::streakPatternList(int count) {
    if (streakList_ && streakListCount_ == count) return streakList_;
    if (!streakList_) streakList_ = glGenLists(1);
    streakListCount_ = count;
    glNewList(streakList_, GL_COMPILE);
    glBegin(GL_LINES);
    for (int k = 0; k < count; ++k) {
        double a = degToRad(k * 360.0 / count);
        glColor4f(1, 1, 1, 0.2f);
        glVertex2d(0, 0);
        glColor4f(0.2f, 0, 1, 0);
        glVertex2d(std::cos(a) * 1.5, std::sin(a) * 1.5);
    }
    glEnd();
    glEndList();
    return streakList_;
}

unsigned Flares::rayQuad() {
    if (rayQuadList_) return rayQuadList_;
    rayQuadList_ = glGenLists(1);
    glNewList(rayQuadList_, GL_COMPILE);
    glBegin(GL_QUADS);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& c : corners) {
        glTexCoord2f(c[0], c[1]);
        glVertex2f(2 * c[0] - 1, 2 * c[1] - 1);
    }
    glEnd();
    glEndList();
    return rayQuadList_;
}

void Flares::draw(const ViewScene& s, const LensFlare& f, const Vec3& world, bool useRayTexture,
                  double pixelScale) {
    const ViewScene::Projected p = s.project(world);
    const double r = f.currentSize;
    if (!(r > 0) || !s.onScreen(p)) return;

    pushPixelSpace(s);
    glTranslated(p.x, p.y, 0);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    // Streaks and rays are unit patterns: the matrix scales them to the radius (and the
    // squeeze) and turns the streaks.
    glScaled(r, r * f.squeeze, 1);
    if (f.drawStreaks && f.numStreaks > 0) {
        glEnable(GL_LINE_SMOOTH);
        glLineWidth(static_cast<float>(f.streakWidth * pixelScale));
        glPushMatrix();
        glRotated(f.streakAngle, 0, 0, 1);
        glCallList(streakPatternList(f.numStreaks));
        glPopMatrix();
        glLineWidth(1);
        glDisable(GL_LINE_SMOOTH);
    }
    if (f.drawRays) {
        if (useRayTexture && rayTexture_) {
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, rayTexture_);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
            glColor4f(1, 1, 1, 1);
            glBlendFunc(GL_ONE, GL_ONE);
            glCallList(rayQuad());
            glDisable(GL_TEXTURE_2D);
        } else {
            glCallList(rayPatternList(f, useRayTexture ? 0 : 1));
        }
    }
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    popPixelSpace();
}

void Flares::prepareSunPicture(const WorldScene& w, const ViewScene& v, bool firstFrame) {
    if (rayTexture_ || !w.sunRaysSeeded) return;
    // The picture's side suits the view it was first asked for.
    if (rayTextureSide_ == 0) {
        int side = 256;
        while (side > 16 && (side > v.viewWidth || side > v.viewHeight)) side /= 2;
        rayTextureSide_ = side;
    }
    // Drawing the picture is a good part of start-up: the first frame goes without it unless
    // the sun's flare is drawn in that very frame.
    if (firstFrame && !w.sunFlareDrawn(v)) return;
    const int side = rayTextureSide_;
    glViewport(0, 0, side, side);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    ProcessRandom rng;
    rng.state = w.sunRayState;
    emitRays(rng, 20 * std::max(1, w.sunFlare.resolution));
    glDisable(GL_BLEND);
    // Read back and upload rather than copy on the GL side: the same texels, without the
    // driver building a copy pipeline at start-up.
    std::vector<unsigned char> rgb(static_cast<std::size_t>(side) * side * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, side, side, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    glGenTextures(1, &rayTexture_);
    glBindTexture(GL_TEXTURE_2D, rayTexture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // OpenGL 1.1's clamp blends the black border in at the edges, which the picture has anyway.
    const GLint clamp = caps_.edgeClamp ? GL_CLAMP_TO_EDGE : GL_CLAMP;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, clamp);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, clamp);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, side, side, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
}

void Flares::destroy() {
    deleteList(streakList_);
    streakListCount_ = -1;
    for (RayPattern& p : rayPatterns_) {
        deleteList(p.list);
        p = RayPattern{};
    }
    deleteList(rayQuadList_);
    deleteTexture(rayTexture_);
    rayTextureSide_ = 0;
}

}  // namespace velmora::gl
