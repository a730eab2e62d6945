// SPDX-License-Identifier: MIT
#pragma once
#include "show/show_state.h"

namespace velmora {

// Lays out the screen-anchored HUD for the window's size and sets the focal length from the
// form's width. Harmless before start-up has made the texts.
void FormResize(MainForm& form, int formWidth, int viewWidth, int viewHeight);

// The same rules for one view of the show: its HUD objects are found by the form's handles.
void layoutHud(ViewScene& view, const HudHandles& handles, const ShowState& state, int formWidth, int viewWidth,
               int viewHeight);

}  // namespace velmora
