// SPDX-License-Identifier: MIT
#pragma once
#include <span>

#include "core/math3d.h"
#include "scene/scene_model.h"
#include "show/show_state.h"

namespace velmora {

// What fitting a view's HUD changed: the panel (site picture and its frame, title, status and
// description) shrunk about its top-left corner, the icon (and its frame) moved, and whether
// anything moved at all.
struct HudFit {
    bool changed = false;
    bool complete = true;  // false: something is still cut or covered, there was no room
    double panelScale = 1;
    Vec2 iconOffset{0, 0};
};

// Keeps the laid-out positions wherever an element fits; where one would be cut by the view's
// edge or cover another (clock, frame rate, banner, logo, title, status, description, caption,
// icon, picture), it moves or shrinks that element the least that clears it, in a fixed order
// of precedence: the panel first (it only shrinks, the description alone while a little does),
// then the icon, the clock, the frame rate and the logo, the caption, and the banner last. An
// element counts from the moment it is shown, even while faded out, so nothing jumps as it fades
// in. The same rule for every view on every platform. Works on view in place; the overlay is
// the caller's to draw again with the returned panel scale and icon offset.
// labels: the texts of the site labels, which the callout's icon and caption keep clear of
// where they have room (a caller whose fit comes out incomplete fits again without them).
HudFit fitHud(ViewScene& view, const HudHandles& handles, std::span<const int> labels = {});

}  // namespace velmora
