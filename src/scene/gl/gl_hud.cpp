// SPDX-License-Identifier: MIT
#include "scene/gl/gl_hud.h"

#include <algorithm>
#include <cmath>

#include "core/numerics.h"
#include "scene/gl/gl_common.h"

namespace velmora::gl {

namespace {

// The corners of a canvas rectangle in drawing order, inside a glBegin.
void rectCorners(const CanvasCommand& c) {
    glVertex2f(c.x0, c.y0);
    glVertex2f(c.x1, c.y0);
    glVertex2f(c.x1, c.y1);
    glVertex2f(c.x0, c.y1);
}

}  // namespace

const Hud::FontTexture* Hud::fontTexture(const BitmapFont& font) {
    FontTexture& ft = fontTextures_[&font];
    if (ft.id && ft.generation == font.generation) return &ft;
    if (font.glyphs.width <= 0 || font.glyphs.height <= 0) return nullptr;
    int w2 = 1, h2 = 1;
    while (w2 < font.glyphs.width) w2 *= 2;
    while (h2 < font.glyphs.height) h2 *= 2;
    // The picture sits at the top-left of the padded image; GL rows run bottom-up.
    std::vector<unsigned char> alpha(static_cast<std::size_t>(w2) * h2, 0);
    for (int y = 0; y < font.glyphs.height; ++y)
        std::copy_n(&font.glyphs.coverage[static_cast<std::size_t>(y) * font.glyphs.width], font.glyphs.width,
                    &alpha[static_cast<std::size_t>(h2 - 1 - y) * w2]);
    if (!ft.id) glGenTextures(1, &ft.id);
    glBindTexture(GL_TEXTURE_2D, ft.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, w2, h2, 0, GL_ALPHA, GL_UNSIGNED_BYTE, alpha.data());
    ft.generation = font.generation;
    ft.uScale = static_cast<float>(font.glyphs.width) / w2;
    ft.vScale = static_cast<float>(font.glyphs.height) / h2;
    ft.ink = inkRects(font);
    return &ft;
}

// The laid-out quads of a text, laid out again only when what they were laid out from changed.
// Each is trimmed to its glyph's ink: the rasteriser's cost is in the pixels a quad covers, and
// most of a glyph's cell is empty.
const Hud::TextGlyphs& Hud::textGlyphs(TextGlyphs& g, const HudText& t, const BitmapFont& font,
                                       const FontTexture& ft) {
    if (g.font == &font && g.generation == font.generation && g.alignment == t.alignment &&
        g.layout == t.layout && g.text == t.text)
        return g;
    if (!g.font) g.text.reserve(256);  // most texts never outgrow it, so changing them allocates nothing
    g.font = &font;
    g.generation = font.generation;
    g.alignment = t.alignment;
    g.layout = t.layout;
    g.text = t.text;  // reuses the buffer once it has grown to the text's length
    layoutText(font, t.text, t.alignment, t.layout, g.quads);
    std::erase_if(g.quads, [&](GlyphQuad& q) { return !trimToInk(q, ft.ink[q.code]); });
    return g;
}

// Every text's glyphs go into one vertex array, placed in view pixels here, drawn with one call
// per run of texts that share a glyph texture, in the texts' order (so overlaps blend as before).
void Hud::drawTexts(const ViewScene& s) {
    // From 1.5 times the density on, a font's own high-DPI glyphs, drawn at half their size.
    const bool dense = usesDensePictures(scale_);
    std::vector<TextGlyphs>& cache = dense ? denseTextGlyphs_ : textGlyphs_;
    if (cache.size() < s.texts.size()) cache.resize(s.texts.size());
    vertices_.clear();
    runs_.clear();
    for (std::size_t i = 0; i < s.texts.size(); ++i) {
        const HudText& t = s.texts[i];
        if (!isDrawn(t)) continue;
        const BitmapFont& font = dense && t.font->denser ? *t.font->denser : *t.font;
        const double k = &font == t.font ? 1.0 : 0.5;
        const FontTexture* ft = fontTexture(font);
        if (!ft) continue;
        const TextGlyphs& g = textGlyphs(cache[i], t, font, *ft);
        if (g.quads.empty()) continue;
        // The text's own matrix, as the fixed-function stack kept it (in float): translated to
        // its place (y up from the view's centre), turned, scaled.
        const double turn = degToRad(t.rotation);
        const float c = static_cast<float>(std::cos(turn)), sn = static_cast<float>(std::sin(turn));
        const float sx = static_cast<float>(t.scale.x * k), sy = static_cast<float>(t.scale.y * k);
        const float xx = c * sx, xy = sn * sx, yx = -sn * sy, yy = c * sy;
        const float tx = static_cast<float>(t.position.x - s.viewWidth / 2.0);
        const float ty = static_cast<float>(s.viewHeight / 2.0 - t.position.y);
        const Color& m = t.modulate;
        if (runs_.empty() || runs_.back().texture != ft->id)
            runs_.push_back({ft->id, static_cast<int>(vertices_.size()), 0});
        for (const GlyphQuad& q : g.quads) {
            const float ul = q.uv.left * ft->uScale, ur = q.uv.right * ft->uScale;
            const float vt = 1 - (1 - q.uv.top) * ft->vScale, vb = 1 - (1 - q.uv.bottom) * ft->vScale;
            const float corners[4][4] = {
                {ul, vt, q.x0, q.y0}, {ul, vb, q.x0, q.y1}, {ur, vb, q.x1, q.y1}, {ur, vt, q.x1, q.y0}};
            for (const auto& cr : corners)
                vertices_.push_back({cr[0], cr[1], m.r, m.g, m.b, m.a, tx + (xx * cr[2] + yx * cr[3]),
                                     ty + (xy * cr[2] + yy * cr[3])});
        }
        runs_.back().count = static_cast<int>(vertices_.size()) - runs_.back().first;
    }
    beginPixels(s, false);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    if (!runs_.empty()) drawTextRuns();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
}

void Hud::drawTextRuns() {
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    const GLsizei stride = sizeof(TextVertex);
    glTexCoordPointer(2, GL_FLOAT, stride, &vertices_[0].u);
    glColorPointer(4, GL_FLOAT, stride, &vertices_[0].r);
    glVertexPointer(2, GL_FLOAT, stride, &vertices_[0].x);
    for (const TextRun& r : runs_) {
        glBindTexture(GL_TEXTURE_2D, r.texture);
        glDrawArrays(GL_QUADS, r.first, r.count);
    }
    glPopClientAttrib();
    // A colour array leaves the current colour undefined: the last text's, as a glColor per
    // text left it.
    const TextVertex& last = vertices_.back();
    glColor4f(last.r, last.g, last.b, last.a);
}

void Hud::drawSprites(const ViewScene& s) {
    beginPixels(s, true);
    for (const HudSprite& sp : s.sprites) {
        if (!isDrawn(sp)) continue;
        const auto& lib = materialLibrary(sp.material.library);
        bool known = sp.material.index >= 0 && sp.material.index < static_cast<int>(lib.size());
        MaterialDef m = known ? lib[static_cast<std::size_t>(sp.material.index)] : MaterialDef{};
        float alpha = sp.alphaChannel < 1 ? sp.alphaChannel : m.diffuse.a;
        setBlending(m.blending);
        // Dense views draw the 2x picture over the same HUD rectangle: the layout stays, the
        // picture gets the texels the screen has.
        GLuint tex = known ? textures_.texture(sp.material, usesDensePictures(scale_)) : 0;
        // A picture drawn no smaller than it is reads only its first level, so the plain filter
        // draws the same pixels; the mipmapped one costs a software rasteriser more per pixel.
        GLint minFilter = 0;
        if (tex) {
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, tex);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
            GLint w = 0, h = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
            if (sp.width * scale_ >= w && sp.height * scale_ >= h) {
                glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            }
        }
        glColor4f(m.diffuse.r, m.diffuse.g, m.diffuse.b, alpha);
        double x0 = sp.position.x - sp.width / 2, x1 = sp.position.x + sp.width / 2;
        double y0 = sp.position.y - sp.height / 2, y1 = sp.position.y + sp.height / 2;
        glBegin(GL_QUADS);
        const double corners[4][4] = {{0, 1, x0, y0}, {0, 0, x0, y1}, {1, 0, x1, y1}, {1, 1, x1, y0}};
        for (const auto& c : corners) {
            glTexCoord2d(c[0], c[1]);
            glVertex2d(c[2], c[3]);
        }
        glEnd();
        if (tex) {
            if (minFilter) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
            glDisable(GL_TEXTURE_2D);
        }
    }
    glDisable(GL_BLEND);
}

void Hud::drawOverlay(const ViewScene& s) {
    if (s.overlay.empty()) return;
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT | GL_POINT_BIT | GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    beginPixels(s, true);
    glDisable(GL_FOG);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (const CanvasCommand& c : s.overlay) {
        glColor4f(c.color.r, c.color.g, c.color.b, c.color.a);
        glLineWidth(static_cast<float>(c.width * scale_));
        switch (c.kind) {
            case CanvasCommand::Kind::Line:
                glBegin(GL_LINES);
                glVertex2f(c.x0, c.y0);
                glVertex2f(c.x1, c.y1);
                glEnd();
                break;
            case CanvasCommand::Kind::Rect:
                glBegin(GL_LINE_LOOP);
                rectCorners(c);
                glEnd();
                break;
            case CanvasCommand::Kind::FillRect:
                glBegin(GL_QUADS);
                rectCorners(c);
                glEnd();
                break;
            case CanvasCommand::Kind::Ellipse: {
                glBegin(GL_LINE_LOOP);
                const int n = 32;
                for (int i = 0; i < n; ++i) {
                    double a = 2 * kPi * i / n;
                    glVertex2d(c.x0 + c.x1 * std::cos(a), c.y0 + c.y1 * std::sin(a));
                }
                glEnd();
                break;
            }
        }
    }
    popPixelSpace();
    glPopAttrib();
}

void Hud::destroy() {
    for (auto& [font, ft] : fontTextures_) deleteTexture(ft.id);
    fontTextures_.clear();
    textGlyphs_.clear();
    denseTextGlyphs_.clear();
}

}  // namespace velmora::gl
