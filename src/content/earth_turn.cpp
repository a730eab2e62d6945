// SPDX-License-Identifier: MIT
#include "content/earth_turn.h"

#include <cmath>

#include "core/numerics.h"
#include "scene/globe_bake.h"

namespace velmora {

float earthTurnAngle(const UtcTime& t) {
    // Noon UTC puts the sun over longitude 0 (within the equation of time's few degrees).
    double hours = t.hour + t.minute / 60.0 + t.second / 3600.0 - 12.0;
    return static_cast<float>(hours * 360.0 / 24.0);
}

void UpdateEarthTurn(MainForm& form, const UtcTime& t) { setTurnAngle(form.scene, earthTurnAngle(t)); }

namespace {
// The sun's flare stands this far out along the light.
constexpr double kSunDistance = 5000;
}  // namespace

void UpdateSky(MainForm& form, SkyMode sky, const UtcTime& t) {
    Scene& scene = form.scene;
    if (sky != SkyMode::Real) {
        UpdateEarthTurn(form, t);
        scene.light.flarePosition = {0, 0, kSunDistance};
        scene.twilightNightLights = false;
        return;
    }
    const SunPosition sun = realSunPosition(static_cast<double>(t.epochSeconds));
    setTurnAngle(scene, -sun.subsolarLongitude);
    const double lat = degToRad(sun.subsolarLatitude);
    scene.light.flarePosition = {0, kSunDistance * std::sin(lat), kSunDistance * std::cos(lat)};
    scene.twilightNightLights = true;
}

SunPosition sceneSun(const WorldScene& scene) {
    SunPosition s = classicSunPosition(scene.globeTurnAngle);
    s.subsolarLatitude = s.declination = lightDeclination(scene.light);
    return s;
}

}  // namespace velmora
