// SPDX-License-Identifier: MIT
#pragma once

namespace velmora {

// How far the still HUD parts (clock, frame rate, logo, banner) stand from their designed place
// when burn-in care is on, in HUD pixels at scale 1: a new place every kBurnInStepSeconds of
// show time, never more than kBurnInRadius away, so nothing still stays lit on one spot for
// hours. The places hop rather than glide, so an unchanged frame stays unchanged between them.
inline constexpr double kBurnInStepSeconds = 90;
inline constexpr double kBurnInRadius = 16;

struct HudOffset {
    int x = 0, y = 0;
    bool operator==(const HudOffset&) const = default;
};

// The offset at `showTime` seconds (negative times and NaN count as 0), scaled by `hudScale`
// and cut to whole pixels towards the designed place; none for a scale that is not positive. Pure: the same time gives the same place, and the process's random
// generator is left alone.
HudOffset burnInOffset(double showTime, double hudScale);

struct MainForm;
// Moves the still HUD parts by the difference to `drift` and keeps it as the state's HudDrift.
void moveStillHud(MainForm& form, HudOffset drift);

}  // namespace velmora
