// SPDX-License-Identifier: MIT
#pragma once
// A main form as the real start-up leaves it for the full-screen show, without files, fonts or a
// window (so no stored fonts and the random star field), then a few overrides: the view's size,
// the globe's turn and the camera placed above meridian 244 for that turn.
#include <array>
#include <cstdint>
#include <memory>

#include "content/startup.h"
#include "core/numerics.h"
#include "core/random.h"
#include "scene/scene_model.h"
#include "scene/site_materials.h"
#include "show/show_state.h"

namespace velmora::test {

// The sites' meridians in catalogue order, as the catalogue is expected to compute them.
inline constexpr std::array<std::int32_t, kSiteCount> kSiteMeridians{2,   11,  12,  24,  29,  31,  35,  38,  78,  104, 114,
                                                            136, 151, 251, 272, 286, 287, 317, 356, 357, 358};

struct ShowOptions {
    int cameraSpeed = 1;
    int showSeconds = 10;
    double turnAngle = 37.25;  // the globe's turn from the clock at start-up
    int width = 1280, height = 720;
};

// A single-precision value as a double. Through memory because GCC 12 at -O2 folds away a
// vectorised pair of double-to-float-to-double conversions.
inline double singleRounded(double v) {
    volatile float f = toSingle(v);
    return f;
}

// Heap-allocated because the HUD texts point at the form's fonts.
inline std::unique_ptr<MainForm> makeShowForm(const ShowOptions& o = {}) {
    auto form = std::make_unique<MainForm>();
    MainForm& f = *form;
    StartupEnv env;
    env.settings.showSeconds = o.showSeconds;
    env.settings.cameraSpeed = o.cameraSpeed;
    env.settings.orbitRate = o.cameraSpeed * kOrbitRatePerSpeed;
    // The random star field draws from the process generator: the fixture leaves it as it was.
    const ProcessRandom generator = processRandom();
    FormCreate(f, env);
    processRandom() = generator;

    Scene& sc = f.scene;
    sc.viewWidth = o.width;
    sc.viewHeight = o.height;
    sc.camera.focalLength = o.width / 10.0;
    // The clock's turn of the globe, and the camera above meridian 244 as start-up puts it.
    setTurnAngle(sc, o.turnAngle);
    sc.camera.azimuth = makeDeclaredScene().camera.azimuth;
    sc.camera.orbit(sc.globeTurnAngle - kCameraStartOffset);
    return form;
}

}  // namespace velmora::test
