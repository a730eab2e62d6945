// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <string_view>

#include "show/show_state.h"

namespace velmora {

// Status line of a presented site: the honorary one for "Pyramids of Giza", whatever its flag.
std::string_view statusLineOf(std::string_view name, bool official);

// Whole-degree meridian of the globe under the camera, 0..359.
std::int32_t CameraMeridian(const Scene& scene);

// Whether the camera at meridian m has reached site `current` (with the wrap rule for site 0).
bool hasArrived(std::int32_t m, std::int32_t current, std::int32_t siteMeridian);

// One frame of the tour: orbit and label layout, or the callout of the current site.
void StepShowCycle(MainForm& form, double deltaTime, double newTime);

}  // namespace velmora
