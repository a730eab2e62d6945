// SPDX-License-Identifier: MIT
#pragma once
#include "scene/scene_model.h"

namespace velmora {

// True when the globe (radius 0.5 at the origin) lies between the eye and the point.
bool globeCovers(const Vec3& eye, const Vec3& point);

// One frame of a flare at a world point: with autoZTest, decides whether the globe hides it;
// then moves its drawn radius towards its size while it shows (on screen and not hidden) and
// towards 0 otherwise, at 10 x Size per second (at once when it is not dynamic).
void stepFlare(const Scene& scene, LensFlare& flare, const Vec3& world, double deltaTime);

// The frame's step of both flares, each while it is visible (the site flare only once it exists).
void stepFlares(Scene& scene, double deltaTime);

}  // namespace velmora
