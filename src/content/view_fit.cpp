// SPDX-License-Identifier: MIT
#include "content/view_fit.h"

#include <cmath>

#include "content/layout.h"
#include "show/progress_overlay.h"

namespace velmora {

// Fits the form in place and keeps a snapshot so that restore can undo it. The order matters:
// earlier fitting is undone, the step's values are saved, the resize rules run, and only then do
// the labels and the callout group move to their projected places, before the overlay is redrawn.
// Restoring first keeps two calls in a row from scaling twice or saving a fitted layout as the
// original. In preview mode, or with a step size of zero or less, only the resize happens, and
// restore still undoes it.
void ViewFit::apply(MainForm& form, int stepWidth, int stepHeight, int width, int height) {
    restore(form);
    Scene& s = form.scene;
    ShowState& st = form.state;
    texts_.clear();
    sprites_.clear();
    for (const HudText& t : s.texts) texts_.push_back({t.position, 0, 0, t.visible});
    for (const HudSprite& p : s.sprites) sprites_.push_back({p.position, p.width, p.height, p.visible});
    width_ = s.viewWidth;
    height_ = s.viewHeight;
    focalLength_ = s.camera.focalLength;
    calloutX_ = st.CalloutX;
    calloutY_ = st.CalloutY;
    overlay_.assign(s.overlay.begin(), s.overlay.end());
    applied_ = true;

    FormResize(form, width, width, height);
    if (st.PreviewMode || stepWidth <= 0 || stepHeight <= 0) return;
    // The focal length follows the width, so a point's offset from the centre scales with it.
    const double k = static_cast<double>(width) / stepWidth;
    // One factor serves both axes. From 800x600 to 1600x900, k is 2 and the point (500, 300) goes
    // to (1000, 450).
    auto map = [&](Vec2 p) -> Vec2 {
        return {width / 2.0 + (p.x - stepWidth / 2.0) * k, height / 2.0 + (p.y - stepHeight / 2.0) * k};
    };
    // A label sits 10 pixels right of and above its site's point.
    for (const MeridianLabel& l : st.MeridianLabels) {
        HudText* t = form.textAt(l.LabelText);
        if (!t) continue;
        const Vec2 site = map({t->position.x - 10, t->position.y + 10});
        t->position = {std::round(site.x) + 10, std::round(site.y) - 10};
    }
    const Vec2 callout = map({static_cast<double>(st.CalloutX), static_cast<double>(st.CalloutY)});
    // Taken before CalloutX and CalloutY are overwritten, and from the rounded anchor, so icon and
    // caption keep their exact offset from it.
    const double dx = std::round(callout.x) - st.CalloutX, dy = std::round(callout.y) - st.CalloutY;
    st.CalloutX = static_cast<std::int32_t>(std::round(callout.x));
    st.CalloutY = static_cast<std::int32_t>(std::round(callout.y));
    if (HudSprite* icon = form.spriteAt(form.hud.WonderIcoSprite))
        icon->position = {icon->position.x + dx, icon->position.y + dy};
    if (HudText* caption = form.textAt(form.hud.CaptionText))
        caption->position = {caption->position.x + dx, caption->position.y + dy};
    GLStageViewer1PostRender(form);
}

void ViewFit::restore(MainForm& form) {
    if (!applied_) return;
    applied_ = false;
    Scene& s = form.scene;
    // Entries are matched by index, and the double bound keeps the loop inside both lists if the
    // scene gained or lost texts since apply.
    for (std::size_t i = 0; i < texts_.size() && i < s.texts.size(); ++i) {
        s.texts[i].position = texts_[i].position;
        s.texts[i].visible = texts_[i].visible;
    }
    for (std::size_t i = 0; i < sprites_.size() && i < s.sprites.size(); ++i) {
        s.sprites[i].position = sprites_[i].position;
        s.sprites[i].width = sprites_[i].width;
        s.sprites[i].height = sprites_[i].height;
        s.sprites[i].visible = sprites_[i].visible;
    }
    s.viewWidth = width_;
    s.viewHeight = height_;
    s.camera.focalLength = focalLength_;
    form.state.CalloutX = calloutX_;
    form.state.CalloutY = calloutY_;
    s.overlay.assign(overlay_.begin(), overlay_.end());
}

}  // namespace velmora
