// SPDX-License-Identifier: MIT
#pragma once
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
    };
    // The glyph quads of one HUD text, compiled once and replayed until the text, its font or
    // its alignment changes: the clock changes once a second, most texts far less often.
    struct TextBatch {
        unsigned list = 0;
        bool hasQuads = false;
        std::string text;
        const BitmapFont* font = nullptr;
        std::uint32_t generation = ~0u;
        TextAlignment alignment = TextAlignment::Left;
        TextLayout layout = TextLayout::Top;
    };
    unsigned fontTexture(const BitmapFont& font, float& uScale, float& vScale);
    const TextBatch& textBatch(TextBatch& b, const HudText& t, const BitmapFont& font, float uScale, float vScale);

    MaterialTextures& textures_;
    std::map<const BitmapFont*, FontTexture> fontTextures_;
    std::vector<TextBatch> textBatches_;
    std::vector<TextBatch> denseTextBatches_;  // the same texts in their high-DPI fonts
    double scale_ = 1;
    std::vector<GlyphQuad> quads_;
};

}  // namespace velmora::gl
