// SPDX-License-Identifier: MIT
#pragma once
#include <optional>

#include "scene/scene_model.h"

namespace velmora {

// The rectangle a HUD element covers when drawn, in HUD pixels from the view's top-left corner
// (y down): a text's glyph cells as the renderer lays them out, a sprite's quad.
struct HudBox {
    double left = 0, top = 0, width = 0, height = 0;
    double right() const { return left + width; }
    double bottom() const { return top + height; }
    // Whether two boxes share any area (touching edges do not count).
    bool overlaps(const HudBox& o) const {
        return left < o.right() && o.left < right() && top < o.bottom() && o.top < bottom();
    }
    // Whether this box lies wholly inside a width x height view.
    bool inside(double viewWidth, double viewHeight) const {
        return left >= 0 && top >= 0 && right() <= viewWidth && bottom() <= viewHeight;
    }
};

// nullopt for an element the renderer leaves out (hidden, faded out, without font or glyphs).
std::optional<HudBox> drawnBox(const HudText& text);
// The same for a text that is shown, whatever its alpha: where it is, or will be once faded in.
std::optional<HudBox> shownBox(const HudText& text);
std::optional<HudBox> drawnBox(const HudSprite& sprite);

}  // namespace velmora
