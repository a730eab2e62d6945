// SPDX-License-Identifier: MIT
#include "scene/gl/gl_sky.h"

#include <algorithm>
#include <cmath>

#include "core/numerics.h"
#include "scene/gl/gl_common.h"

namespace velmora::gl {

namespace {

// Draws the sky as latitude bands of blended colour on a unit sphere, which the modelview matrix
// centres on the eye and scales to the dome's radius. Sync must run before draw, because draw only
// replays the display list that sync compiled. That replay belongs between beginSky and endSky,
// which set and pop the matrix.
bool sameBand(const SkyBand& a, const SkyBand& b) {
    auto same = [](const Color& x, const Color& y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; };
    return a.startAngle == b.startAngle && a.stopAngle == b.stopAngle && same(a.startColor, b.startColor) &&
           same(a.stopColor, b.stopColor) && a.slices == b.slices && a.stacks == b.stacks;
}

void emitBand(const SkyBand& b) {
    auto point = [](double e, double a) {
        double er = degToRad(e), ar = degToRad(a);
        glVertex3d(std::cos(er) * std::cos(ar), std::cos(er) * std::sin(ar), std::sin(er));
    };
    auto colorAt = [&](double e) {
        // A band of zero height takes its start colour instead of dividing by zero.
        double t = (b.stopAngle == b.startAngle) ? 0 : (e - b.startAngle) / (b.stopAngle - b.startAngle);
        glColor4f(static_cast<float>(b.startColor.r + (b.stopColor.r - b.startColor.r) * t),
                  static_cast<float>(b.startColor.g + (b.stopColor.g - b.startColor.g) * t),
                  static_cast<float>(b.startColor.b + (b.stopColor.b - b.startColor.b) * t),
                  static_cast<float>(b.startColor.a + (b.stopColor.a - b.startColor.a) * t));
    };
    int stacks = std::max(1, b.stacks), slices = std::max(3, b.slices);
    for (int i = 0; i < stacks; ++i) {
        // Neighbouring stacks compute their shared edge identically, so no crack opens: 0 to 30
        // degrees in 3 stacks gives 10 to 20 for i = 1.
        double e0 = b.startAngle + (b.stopAngle - b.startAngle) * i / stacks;
        double e1 = b.startAngle + (b.stopAngle - b.startAngle) * (i + 1) / stacks;
        // At the zenith the upper ring shrinks to one point, so a fan replaces the strip.
        bool fanTop = (i == stacks - 1) && b.stopAngle >= 90;
        if (fanTop) {
            glBegin(GL_TRIANGLE_FAN);
            colorAt(90);
            point(90, 0);
            for (int j = 0; j <= slices; ++j) {
                colorAt(e0);
                point(e0, 360.0 * j / slices);
            }
            glEnd();
            continue;
        }
        glBegin(GL_TRIANGLE_STRIP);
        // The extra step at j == slices returns to 360 degrees and closes the ring.
        for (int j = 0; j <= slices; ++j) {
            double a = 360.0 * j / slices;
            colorAt(e1);
            point(e1, a);
            colorAt(e0);
            point(e0, a);
        }
        glEnd();
    }
}

}  // namespace

SkyPlacement skyPlacement(const ViewScene& s) { return {s.camera.position(), 0.9 * s.farPlane()}; }

void beginSky(const SkyPlacement& p) {
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_2D);
    glPushMatrix();
    glTranslated(p.eye.x, p.eye.y, p.eye.z);
    glScaled(p.radius, p.radius, p.radius);
}

// Lighting, depth test, culling and texturing stay off; a later draw that needs them must enable
// them.
void endSky() {
    glPopMatrix();
    glDepthMask(GL_TRUE);
}

void SkyBands::sync(const std::vector<SkyBand>& bands) {
    // The four-iterator equal also compares lengths, so an added or removed band forces a rebuild.
    if (list_ && std::equal(bands.begin(), bands.end(), builtFrom_.begin(), builtFrom_.end(), sameBand)) return;
    if (!list_) list_ = glGenLists(1);
    // Compiling under the same name replaces the old contents.
    glNewList(list_, GL_COMPILE);
    for (const SkyBand& b : bands) emitBand(b);
    glEndList();
    builtFrom_ = bands;
}

void SkyBands::draw(const std::vector<SkyBand>& bands) const {
    if (!bands.empty()) glCallList(list_);
}

void SkyBands::destroy() {
    deleteList(list_);
    builtFrom_.clear();
}

}  // namespace velmora::gl
