// SPDX-License-Identifier: MIT
#include "show/flare_fade.h"

#include <algorithm>
#include <cmath>

namespace velmora {

bool globeCovers(const Vec3& eye, const Vec3& point) {
    Vec3 d = point - eye;
    double len = d.length();
    if (!(len > 0)) return false;
    Vec3 dir = d * (1.0 / len);
    double b = eye.dot(dir);
    double c = eye.dot(eye) - 0.25;
    double disc = b * b - c;
    if (disc < 0) return false;
    double t = -b - std::sqrt(disc);
    return t > 0 && t < len;
}

void stepFlare(const Scene& scene, LensFlare& f, const Vec3& world, double deltaTime) {
    const bool onScreen = scene.onScreen(scene.project(world));
    if (f.autoZTest) f.flareIsNotOccluded = onScreen && !globeCovers(scene.camera.position(), world);
    const bool show = onScreen && f.flareIsNotOccluded;
    // A full fade takes a tenth of a second whatever the size; a negative delta counts as none, so
    // it cannot reverse the fade.
    const double step = 10 * f.size * std::max(0.0, deltaTime);
    if (!f.dynamic) f.currentSize = show ? f.size : 0;
    else if (show) f.currentSize = std::min(f.currentSize + step, f.size);
    else f.currentSize = std::max(f.currentSize - step, 0.0);
}

void stepFlares(Scene& scene, double deltaTime) {
    if (scene.siteFlareExists && scene.siteFlare.visible)
        stepFlare(scene, scene.siteFlare, scene.siteFlareWorldPosition(), deltaTime);
    if (scene.sunFlare.visible) stepFlare(scene, scene.sunFlare, scene.light.flarePosition, deltaTime);
}

}  // namespace velmora
