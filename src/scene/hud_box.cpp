// SPDX-License-Identifier: MIT
#include "scene/hud_box.h"

#include <algorithm>
#include <vector>

namespace velmora {

std::optional<HudBox> drawnBox(const HudText& t) {
    if (!isDrawn(t)) return std::nullopt;
    return shownBox(t);
}

std::optional<HudBox> shownBox(const HudText& t) {
    if (!t.visible || !t.font || t.text.empty()) return std::nullopt;
    // Kept between calls: boxes are asked for every frame, and one thread asks.
    static std::vector<GlyphQuad> quads;
    layoutText(*t.font, t.text, t.alignment, t.layout, quads);
    if (quads.empty()) return std::nullopt;
    // Glyph quads are in the text's own units, y up from its position.
    float x0 = quads[0].x0, x1 = quads[0].x1, yTop = quads[0].y0, yBottom = quads[0].y1;
    for (const GlyphQuad& q : quads) {
        x0 = std::min(x0, q.x0);
        x1 = std::max(x1, q.x1);
        yTop = std::max(yTop, q.y0);
        yBottom = std::min(yBottom, q.y1);
    }
    return HudBox{t.position.x + x0 * t.scale.x, t.position.y - yTop * t.scale.y, (x1 - x0) * t.scale.x,
                  (yTop - yBottom) * t.scale.y};
}

std::optional<HudBox> drawnBox(const HudSprite& s) {
    if (!isDrawn(s)) return std::nullopt;
    return HudBox{s.position.x - s.width / 2, s.position.y - s.height / 2, s.width, s.height};
}

}  // namespace velmora
