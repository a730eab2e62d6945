// SPDX-License-Identifier: MIT
#pragma once
#include <string>

#include "show/show_state.h"

namespace velmora {

// One frame step of the show as one JSON object on one line (newline included), appended to
// out: the show record's timers and phase, the camera, the flares, the HUD texts, sprites and
// site labels with the box each covers (left, top, width, height in the pixels of a view at hudScale; null
// when not drawn), the labels and the visible markers.
// The HUD's texts and sprites are read from view, what the step's own view draws.
void appendTraceLine(std::string& out, const MainForm& form, const ViewScene& view, long frame, double deltaTime,
                     double newTime, double hudScale = 1);

}  // namespace velmora
