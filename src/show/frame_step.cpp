// SPDX-License-Identifier: MIT
#include "show/frame_step.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/numerics.h"
#include "core/random.h"
#include "show/burn_in_drift.h"
#include "show/flare_fade.h"
#include "show/meridian_labels.h"
#include "show/progress_overlay.h"
#include "show/show_cycle.h"

namespace velmora {

double sunFlareSize(double newTime) {
    float s = toSingle(7.0 * std::sin(newTime * 100.0 * kPi / 180.0));
    return 100 + truncToInt32(s);
}

namespace {

void refreshHud(MainForm& form, FrameHost& host, double newTime) {
    ShowState& st = form.state;
    char fps[48];
    std::snprintf(fps, sizeof fps, "%.1f FPS", form.frameStats.perSecond());
    form.caption = fps;
    host.setCaption(form.caption);
    if (st.PreviewMode) return;
    if (HudText* t = form.textAt(form.hud.GLFPSText)) t->text = fps;
    form.frameStats.reset();
    if (HudText* t = form.textAt(form.hud.GLTimeText)) t->text = host.localTimeText();
    host.UpdateEarthTurn();
    // Counts HUD refreshes, not frames. Once shown, the banner stays through five countdown
    // refreshes and is hidden on the sixth; hidden, it waits sixty and returns on the next.
    if (st.BannerTimer > 0) {
        st.BannerTimer -= 1;
    } else if (HudText* banner = form.textAt(form.hud.BannerText)) {
        banner->visible = !banner->visible;
        st.BannerTimer = banner->visible ? 5 : 60;
    }
    if (form.burnInCare) moveStillHud(form, burnInOffset(newTime, 1));
    st.HudRefreshTimer = 1.0;
}

}  // namespace

void GLCadencer1Progress(MainForm& form, FrameHost& host, double deltaTime, double newTime) {
    ShowState& st = form.state;
    if (st.PreviewMode) return;
    // The frame that takes the timer to zero or below only subtracts; the refresh happens on the
    // following one.
    if (st.HudRefreshTimer > 0) st.HudRefreshTimer -= deltaTime;
    else refreshHud(form, host, newTime);

    StepShowCycle(form, deltaTime, newTime);

    // Kept within 0..360: an ever-growing single-precision angle stops turning after days.
    LensFlare& sun = form.scene.sunFlare;
    sun.streakAngle = toSingle(wrapDegrees360(static_cast<double>(sun.streakAngle) + 3.0 * deltaTime));
    // noFlash holds the size at the middle of the pulse.
    sun.size = form.noFlash ? 100 : sunFlareSize(newTime);

    UpdateMeridianLabels(form, newTime);
}

void StepFrame(MainForm& form, FrameHost& host, double deltaTime, double newTime) {
    GLCadencer1Progress(form, host, deltaTime, newTime);
    // Runs after the progress step because the fade aims at the sun flare size set there.
    stepFlares(form.scene, deltaTime);
    GLStageViewer1BeforeRender(form);
    GLStageViewer1PostRender(form);
}

void GLStageViewer1BeforeRender(MainForm& form) {
    WorldScene& w = form.scene;
    // The flag makes this a one-time step, taken on the first frame outside preview.
    if (form.state.PreviewMode || w.sunRaysSeeded) return;
    ProcessRandom& rng = processRandom();
    w.sunRaysSeeded = true;
    // Saved before the draws below, so it is the state they start from.
    w.sunRayState = rng.state;
    // Moves the shared generator on by 20 draws per unit of resolution, at least 20, so later
    // users of it continue after these numbers. Changing the count shifts what they get.
    for (int i = 0, n = 20 * std::max(1, w.sunFlare.resolution); i < n; ++i) rng.next();
}

}  // namespace velmora
