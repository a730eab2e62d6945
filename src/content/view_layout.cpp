// SPDX-License-Identifier: MIT
#include "content/view_layout.h"

#include <cmath>

#include "content/layout.h"
#include "show/progress_overlay.h"

namespace velmora {

// Lays out one view in out, starting again from form.scene on each call, so shifts do not add up
// between frames and the form needs no restoring. The HUD goes first, then labels and callout
// group move with the projection, and the overlay is drawn last from the new anchor. Preview mode
// or an empty step size ends after the HUD, with the callout unmoved.
CalloutPoint layoutView(const MainForm& form, int stepWidth, int stepHeight, int width, int height, ViewScene& out) {
    const ShowState& st = form.state;
    out = form.scene;
    layoutHud(out, form.hud, st, width, width, height);
    if (st.PreviewMode || stepWidth <= 0 || stepHeight <= 0) return {st.CalloutX, st.CalloutY};
    // A point's offset from the centre scales with the focal length.
    const double k = lensWidth(width, height) / lensWidth(stepWidth, stepHeight);
    auto map = [&](Vec2 p) -> Vec2 {
        return {width / 2.0 + (p.x - stepWidth / 2.0) * k, height / 2.0 + (p.y - stepHeight / 2.0) * k};
    };
    // A label sits 10 pixels right of and above its site's point.
    for (const MeridianLabel& l : st.MeridianLabels) {
        HudText* t = out.textAt(l.LabelText);
        if (!t) continue;
        // Only the site's point is scaled; the 10 pixel gap is taken off first and put back
        // unscaled.
        const Vec2 site = map({t->position.x - 10, t->position.y + 10});
        t->position = {std::round(site.x) + 10, std::round(site.y) - 10};
    }
    const Vec2 callout = map({static_cast<double>(st.CalloutX), static_cast<double>(st.CalloutY)});
    const auto x = static_cast<std::int32_t>(std::round(callout.x));
    const auto y = static_cast<std::int32_t>(std::round(callout.y));
    const double dx = x - st.CalloutX, dy = y - st.CalloutY;
    if (HudSprite* icon = out.spriteAt(form.hud.WonderIcoSprite))
        icon->position = {icon->position.x + dx, icon->position.y + dy};
    if (HudText* caption = out.textAt(form.hud.CaptionText))
        caption->position = {caption->position.x + dx, caption->position.y + dy};
    // The moved anchor is passed in because st still holds the step's own.
    drawProgressOverlay(out.overlay, st, x, y);
    return {x, y};
}

}  // namespace velmora
