// SPDX-License-Identifier: MIT
#include "content/layout.h"

namespace velmora {

// Places the screen-anchored HUD for a view size and sets the camera's focal length; FormResize
// only hands the form's parts to layoutHud. Preview mode and narrow forms return early; otherwise
// positions are counted from the right and bottom edges, and the drift is added last. An object
// whose handle finds nothing is skipped.
void FormResize(MainForm& form, int formWidth, int viewWidth, int viewHeight) {
    layoutHud(form.scene, form.hud, form.state, formWidth, viewWidth, viewHeight);
}

void layoutHud(ViewScene& s, const HudHandles& h, const ShowState& state, int formWidth, int viewWidth,
               int viewHeight) {
    s.viewWidth = viewWidth;
    s.viewHeight = viewHeight;
    const int W = viewWidth, H = viewHeight;
    if (state.PreviewMode) {
        if (HudSprite* p = s.spriteAt(h.SpriteInPreview)) {
            p->width = W;
            p->height = H;
            p->position = {W / 2.0, H / 2.0};
        }
        return;
    }
    // A form 1920 wide over a view 1080 high gives 1920 * 0.1 = 192; at 3840 wide the width is
    // held to 1.8 * 1080 = 1944, which gives 194.4.
    s.camera.focalLength = lensWidth(formWidth, viewHeight) * 80.0 / 800.0;
    auto text = [&](int handle) { return s.textAt(handle); };
    auto sprite = [&](int handle) { return s.spriteAt(handle); };
    if (formWidth < 250) {
        if (auto* t = text(h.GLTimeText)) t->visible = false;
        if (auto* l = sprite(h.velmora)) l->visible = false;
        if (auto* t = text(h.GLSpeedMultText)) t->visible = false;
        if (auto* t = text(h.GLFPSText)) t->visible = false;
        return;
    }
    if (auto* t = text(h.GLTimeText)) t->position = {static_cast<float>(W - 232), static_cast<float>(H - 105)};
    if (auto* l = sprite(h.velmora)) {
        l->position = {static_cast<float>(W - 140), static_cast<float>(H - 180)};
        l->visible = true;
    }
    if (auto* t = text(h.GLSpeedMultText)) t->position.y = static_cast<float>(H - 60);
    if (auto* t = text(h.GLTimeText)) t->visible = true;
    if (auto* b = text(h.BannerText)) b->position = {static_cast<float>(W / 2.0), static_cast<float>(H - 100)};
    if (auto* t = text(h.GLFPSText)) t->visible = state.ShowFPS;
    // The frame rate keeps its place from start-up; the others stand where burn-in care put them.
    const HudOffset d = state.HudDrift;
    if (d == HudOffset{}) return;
    // These positions were assigned afresh above, so adding the drift cannot build up over
    // repeated layouts.
    for (int handle : {h.GLTimeText, h.BannerText})
        if (auto* t = text(handle)) t->position.x += d.x, t->position.y += d.y;
    if (auto* l = sprite(h.velmora)) l->position.x += d.x, l->position.y += d.y;
}

}  // namespace velmora
