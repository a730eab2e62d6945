// SPDX-License-Identifier: MIT
#pragma once
#include "show/show_state.h"

namespace velmora {

// The frame clock's progress handler: HUD refresh about once a second, the tour, the sun
// flare's turn and pulse, and the label tracking.
void GLCadencer1Progress(MainForm& form, FrameHost& host, double deltaTime, double newTime);

// One whole frame of the show, the preview's included: the progress handler, then the flares'
// occlusion and fade, the sun rays' generator state, then the overlay's canvas commands.
// Everything the renderer draws is written here.
void StepFrame(MainForm& form, FrameHost& host, double deltaTime, double newTime);

// The viewer's before-render handler, run by the step for the frame it is about to draw: unless
// in the preview pane, the sun flare's rays take the process generator's state the first time
// (their picture is drawn from it once), and the generator moves on past them.
void GLStageViewer1BeforeRender(MainForm& form);

// Size of the sun flare at a clock time: 100 + Trunc(7 sin(newTime x 100 degrees)).
double sunFlareSize(double newTime);

}  // namespace velmora
