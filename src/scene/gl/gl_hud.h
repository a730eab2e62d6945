// SPDX-License-Identifier: MIT
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "scene/bitmap_font.h"
#include "scene/gl/gl_material_textures.h"
#include "scene/scene_model.h"

namespace velmora::gl {

// The flat layer over the 3D picture: HUD texts, then sprites, then the overlay's canvas
// commands, in window pixels.
class Hud {
public:
    explicit Hud(MaterialTextures& textures) : textures_(textures) {}
    // The view's HUD scale: from 1.5 on, texts take their fonts' high-DPI glyphs and sprites
    // their 2x pictures; lines widen.
    void setScale(double scale) { scale_ = scale > 0 ? scale : 1.0; }
    void drawTexts(const ViewScene& s);
    void drawSprites(const ViewScene& s);
    void drawOverlay(const ViewScene& s);
    void destroy();

private:
    struct FontTexture {
        unsigned id = 0;
        std::uint32_t generation = ~0u;
        float uScale = 1, vScale = 1;
        std::array<GlyphRect, 256> ink{};  // see inkRects
    };
    // The glyph quads of one HUD text in its own units, trimmed to their ink, laid out once and
    // kept until the text, its font or its alignment changes: the clock changes once a second,
    // most texts far less often.
    struct TextGlyphs {
        std::vector<GlyphQuad> quads;
        std::string text;
        const BitmapFont* font = nullptr;
        std::uint32_t generation = ~0u;
        TextAlignment alignment = TextAlignment::Left;
        TextLayout layout = TextLayout::Top;
    };
    // One vertex of the pass's array: texture coordinates, the text's colour, position.
    struct TextVertex {
        float u, v, r, g, b, a, x, y;
    };
    // Texts drawn one after another with the same glyph texture: one draw call.
    struct TextRun {
        unsigned texture;
        int first, count;
    };
    const FontTexture* fontTexture(const BitmapFont& font);
    const TextGlyphs& textGlyphs(TextGlyphs& g, const HudText& t, const BitmapFont& font, const FontTexture& ft);
    void drawTextRuns();

    MaterialTextures& textures_;
    std::map<const BitmapFont*, FontTexture> fontTextures_;
    std::vector<TextGlyphs> textGlyphs_;
    std::vector<TextGlyphs> denseTextGlyphs_;  // the same texts in their high-DPI fonts
    double scale_ = 1;
    // Filled every pass (labels move every frame) in buffers that keep their capacity.
    std::vector<TextVertex> vertices_;
    std::vector<TextRun> runs_;
};

}  // namespace velmora::gl
