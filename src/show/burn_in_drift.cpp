// SPDX-License-Identifier: MIT
#include "show/burn_in_drift.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "show/show_state.h"

namespace velmora {

HudOffset burnInOffset(double showTime, double hudScale) {
    if (!std::isfinite(hudScale) || hudScale <= 0) return {};
    const double t = showTime > 0 ? std::min(showTime, 1e15) : 0.0;  // NaN and the past: the first place
    const double step = std::floor(t / kBurnInStepSeconds);
    // Points of a sunflower spiral over the disc: successive places lie far apart in angle, and
    // over sixteen steps they cover the disc evenly before the pattern repeats.
    constexpr double kGoldenAngle = 2.399963229728653;
    const auto k = static_cast<std::int64_t>(std::fmod(step, 16.0));
    const double radius = kBurnInRadius * std::sqrt((static_cast<double>((k * 7) % 16) + 0.5) / 16.0);
    const double angle = static_cast<double>(k) * kGoldenAngle;
    // Rounding may not push a place past the radius: round towards the centre.
    const double r = radius * hudScale;
    return {static_cast<int>(std::trunc(r * std::cos(angle))), static_cast<int>(std::trunc(r * std::sin(angle)))};
}

void moveStillHud(MainForm& form, HudOffset drift) {
    const int dx = drift.x - form.state.HudDrift.x, dy = drift.y - form.state.HudDrift.y;
    form.state.HudDrift = drift;
    if (dx == 0 && dy == 0) return;
    const HudHandles& h = form.hud;
    for (int handle : {h.GLTimeText, h.GLFPSText, h.BannerText})
        if (HudText* t = form.textAt(handle)) t->position.x += dx, t->position.y += dy;
    if (HudSprite* logo = form.spriteAt(h.velmora)) logo->position.x += dx, logo->position.y += dy;
}

}  // namespace velmora
