// SPDX-License-Identifier: MIT
#include "scene/scene_model.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "core/numerics.h"

namespace velmora {

// Computes the camera and globe geometry of the scene and builds its declared starting state. A
// point in the globe's frame goes through globeMatrix to the world, and project then applies the
// view and projection matrices and scales the result to the view's size. Nothing is cached, so a
// change of angle, camera or size shows in the next call.
Vec3 Camera::position() const {
    double a = degToRad(azimuth);
    return {horizontalDistance * std::sin(a), height, horizontalDistance * std::cos(a)};
}

void Camera::orbit(double turnDegrees) { azimuth = wrapDegrees180(azimuth + turnDegrees); }

void setTurnAngle(Scene& scene, double degrees) {
    double a = degrees;
    // Taking 360 from infinity leaves infinity, so the loops would never end, and a NaN would pass
    // through them into the globe's matrix.
    if (std::isfinite(a)) {
        while (a > 180.0) a -= 360.0;
        while (a < -180.0) a += 360.0;
    } else {
        a = 0;
    }
    scene.globeTurnAngle = a;
}

Mat4 WorldScene::globeMatrix() const { return Mat4::rotationY(globeTurnAngle); }

Mat4 ViewScene::viewMatrix() const { return Mat4::lookAt(camera.position(), {0, 0, 0}, {0, 1, 0}); }

double ViewScene::nearPlane() const {
    double d = std::max(1, std::max(viewWidth, viewHeight));
    return camera.focalLength * 2 * 96 / (25.4 * d) * camera.nearPlaneBias;
}

Mat4 ViewScene::projectionMatrix() const {
    double w = std::max(1, viewWidth), h = std::max(1, viewHeight);
    double d = std::max(w, h);
    double bias = camera.nearPlaneBias;
    // The longer side always spans the bias: at 652 x 522 with bias 0.1, hx is 0.05 and hy about
    // 0.04. nearPlane carries the same factor, so the bias moves the clipping plane without
    // changing the field of view.
    double hx = bias * w / (2 * d), hy = bias * h / (2 * d);
    return Mat4::frustum(-hx, hx, -hy, hy, nearPlane(), farPlane());
}

ViewScene::Projected ViewScene::project(const Vec3& world) const {
    auto clip = (projectionMatrix() * viewMatrix()).apply(world.x, world.y, world.z, 1);
    double w = clip[3];
    // A w of zero would divide by zero; the point lands at the view's centre instead, and onScreen
    // still rejects it because it needs w above 0.
    double iw = w != 0 ? 1.0 / w : 0;
    return {(clip[0] * iw * 0.5 + 0.5) * viewWidth, (clip[1] * iw * 0.5 + 0.5) * viewHeight,
            clip[2] * iw * 0.5 + 0.5, w};
}

Vec3 WorldScene::markerWorldPosition(int site) const {
    if (site < 0 || site >= static_cast<int>(markers.size())) return {};
    const Vec3& p = markers[site].localPosition;
    auto r = globeMatrix().apply(p.x, p.y, p.z, 1);
    return {r[0], r[1], r[2]};
}

Vec3 WorldScene::siteFlareWorldPosition() const {
    auto r = globeMatrix().apply(siteFlareLocal.x, siteFlareLocal.y, siteFlareLocal.z, 1);
    return {r[0], r[1], r[2]};
}

// The pointer leads into the texts vector, so adding or removing texts can invalidate it.
HudText* Scene::findText(const std::string& name) {
    for (auto& t : texts)
        if (t.name == name) return &t;
    return nullptr;
}

HudSprite* Scene::findSprite(const std::string& name) {
    for (auto& s : sprites)
        if (s.name == name) return &s;
    return nullptr;
}

Scene makeDeclaredScene() {
    Scene s;
    // Both bands have the same blue at 15 degrees, so the sky shows no seam there.
    s.sky.bands = {
        {0, 15, {1, 1, 1, 1}, {0, 0, 1, 1}, 12, 1},
        {15, 90, {0, 0, 1, 1}, {35.0f / 255, 35.0f / 255, 142.0f / 255, 1}, 12, 4},
    };
    s.sunFlare.size = 100;
    s.sunFlare.seed = 1467;
    s.sunFlare.numStreaks = 7;
    s.sunFlare.streakAngle = 31;
    s.sunFlare.resolution = 356;
    s.sunFlare.flareIsNotOccluded = true;
    s.sunFlare.autoZTest = true;

    for (const char* name : {"GLFPSText", "GLTimeText", "GLCountdownText", "GLSpeedMultText"}) {
        HudText t;
        t.name = name;
        s.texts.push_back(t);
    }
    // The numbers are positions in the material library named beside them; -1 leaves the icon
    // sprite without a material.
    for (const auto& [name, lib, idx] : {std::tuple{"velmora", MaterialLibraryId::Main, 4},
                                         std::tuple{"WonderPictureSprite", MaterialLibraryId::Main, 1},
                                         std::tuple{"WonderIcoSprite", MaterialLibraryId::Icon, -1},
                                         std::tuple{"SpriteInPreview", MaterialLibraryId::Main, 3}}) {
        HudSprite sp;
        sp.name = name;
        sp.material = {lib, idx};
        s.sprites.push_back(sp);
    }
    return s;
}

}  // namespace velmora
