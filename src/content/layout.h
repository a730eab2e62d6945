// SPDX-License-Identifier: MIT
#pragma once
#include "show/show_state.h"

namespace velmora {

// Lays out the screen-anchored HUD for the window's size and sets the focal length from the
// form's width. Harmless before start-up has made the texts.
void FormResize(MainForm& form, int formWidth, int viewWidth, int viewHeight);

// The width the focal length follows: the form's, but at most 1.8 times the view's height, so
// that a view wider than any single screen's 16:9 (monitors spanned side by side, ultra-wide
// screens) widens its angle of view instead of cutting the globe off at the top and bottom.
inline double lensWidth(int formWidth, int viewHeight) {
    constexpr double kWidestAspect = 1.8;
    return viewHeight > 0 && formWidth > kWidestAspect * viewHeight ? kWidestAspect * viewHeight : formWidth;
}

// The same rules for one view of the show: its HUD objects are found by the form's handles.
void layoutHud(ViewScene& view, const HudHandles& handles, const ShowState& state, int formWidth, int viewWidth,
               int viewHeight);

}  // namespace velmora
