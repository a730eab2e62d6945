// SPDX-License-Identifier: MIT
#include "platform/system_font.h"
#include "scene/bitmap_font.h"

#include <algorithm>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace velmora {

namespace {

// Turns a font family name into glyph coverage pictures by way of fontconfig and FreeType. The
// family is matched to a file, Face opens it and measures characters at a chosen pixel height, and
// the glyphs for codes 33 to 125 are rendered one at a time and copied into cells of one shared
// picture. The second rasteriser draws the same characters at twice the height into the doubled
// cells of an existing font. Face holds a single size and a single rendered glyph, so setting the
// height must precede measuring, and each render must precede its blit.
std::string findFontFile(const std::string& family, bool bold) {
    std::string result;
    if (!FcInit()) return result;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
    if (!pat) return result;
    // Set before the default substitution, which would otherwise supply a weight of its own.
    FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res;
    FcPattern* match = FcFontMatch(nullptr, pat, &res);
    if (match) {
        FcChar8* file = nullptr;
        // The string belongs to match, so it is copied into result before the pattern is
        // destroyed.
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
            result = reinterpret_cast<const char*>(file);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    return result;
}

// A face of the matched font file, closed with it.
class Face {
public:
    Face(const std::string& family, bool bold) {
        const std::string file = findFontFile(family, bold);
        if (file.empty() || FT_Init_FreeType(&lib_)) return;
        // FreeType returns nonzero on failure. A null face_ is how callers learn that there is no
        // font, whether the match, the library or the file failed.
        if (FT_New_Face(lib_, file.c_str(), 0, &face_)) face_ = nullptr;
    }
    ~Face() {
        // The face belongs to the library, so it is released first.
        if (face_) FT_Done_Face(face_);
        if (lib_) FT_Done_FreeType(lib_);
    }
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    FT_Face get() const { return face_; }
    void setHeight(int pixelHeight) { FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixelHeight)); }
    int advance(unsigned char c) const {
        if (FT_Load_Char(face_, c, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT)) return 0;
        // Advances are in 64ths of a pixel; adding 32 rounds to the nearest whole one. 650 (10.16
        // pixels) gives 10, and 672 (10.5) gives 11.
        return static_cast<int>((face_->glyph->advance.x + 32) >> 6);
    }
    // True on success. The bitmap stays in the face's one glyph slot until the next load,
    // including one made by advance, so blit has to follow directly.
    bool render(int c) const { return !FT_Load_Char(face_, static_cast<FT_ULong>(c), FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT); }
    // Extent of the tallest and deepest characters, as the rule measures a sample string.
    std::pair<int, int> ascentDescent() const {
        int ascent = 0, descent = 0;
        for (unsigned char c : std::string("\"_pI|,")) {
            if (!render(c)) continue;
            ascent = std::max(ascent, face_->glyph->bitmap_top);
            // Rows below the baseline are the bitmap's rows less those above it: 12 rows with a
            // top of 9 give a descent of 3.
            descent = std::max(descent, static_cast<int>(face_->glyph->bitmap.rows) - face_->glyph->bitmap_top);
        }
        return {ascent, descent};
    }
    // Copies the glyph last rendered with its pen at (penX, baseline), kept inside the clip
    // rectangle [x0, x1) x [y0, y1) so that neighbours never bleed into each other.
    void blit(GlyphImage& to, int penX, int baseline, int x0, int y0, int x1, int y1) const {
        const FT_Bitmap& bm = face_->glyph->bitmap;
        const int ox = penX + face_->glyph->bitmap_left, oy = baseline - face_->glyph->bitmap_top;
        // Narrowing the clip to the picture keeps every write below inside coverage, even when a
        // glyph reaches past its cell.
        x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, to.width), y1 = std::min(y1, to.height);
        for (unsigned r = 0; r < bm.rows; ++r)
            for (unsigned col = 0; col < bm.width; ++col) {
                const int x = ox + static_cast<int>(col), y = oy + static_cast<int>(r);
                if (x < x0 || x >= x1 || y < y0 || y >= y1) continue;
                auto& dst = to.coverage[static_cast<std::size_t>(y) * to.width + x];
                // Rows are stepped by pitch, which may exceed the width. Taking the larger value
                // means a faint edge never erases ink already there.
                dst = std::max(dst, bm.buffer[r * bm.pitch + col]);
            }
    }

private:
    FT_Library lib_ = nullptr;
    FT_Face face_ = nullptr;
};

}  // namespace

BitmapFont rasterizeSystemFont(const std::string& family, int pixelHeight, bool bold) {
    BitmapFont font;
    if (pixelHeight <= 0 || pixelHeight > 256) return font;
    Face face(family, bold);
    if (!face.get()) return font;
    face.setHeight(pixelHeight);
    const auto [ascent, descent] = face.ascentDescent();
    font.charWidth = std::max({face.advance('M'), face.advance('W'), face.advance('_')}) + 2;
    // The two extra rows leave one above the ascent and one below the descent; the blit below
    // therefore puts the baseline at 1 + ascent.
    font.charHeight = ascent + descent + 2;
    for (int c = 32; c <= 125; ++c) font.widths[c] = face.advance(static_cast<unsigned char>(c));
    auto [pw, ph] = choosePictureSize(font, 32, 125);
    std::vector<std::pair<int, int>> origins;
    // Returns a fresh empty font, so that callers never get one with widths but no picture.
    if (pw == 0 || !packGlyphCells(font, 32, 125, pw, ph, &origins)) return BitmapFont{};
    font.glyphs.width = pw;
    font.glyphs.height = ph;
    font.glyphs.coverage.assign(static_cast<std::size_t>(pw) * ph, 0);
    // The space, code 32, has its advance and cell from above but no ink to draw.
    for (int c = 33; c <= 125; ++c) {
        if (!face.render(c)) continue;
        const auto [x, y] = origins[c];
        // The pen starts one pixel into the cell, which is the advance plus 2 wide. For an advance
        // of 7 at x = 40 the pen is at 41 and columns 40 to 48 may be written.
        face.blit(font.glyphs, x + 1, y + 1 + ascent, x, 0, x + font.widths[c] + 2, ph);
    }
    font.generation = 1;
    return font;
}

BitmapFont rasterizeDenserSystemFont(const std::string& family, int pixelHeight, bool bold, const BitmapFont& base) {
    // Half the limit of rasterizeSystemFont, because the face is set to twice this height below.
    if (pixelHeight <= 0 || pixelHeight > 128) return BitmapFont{};
    Face face(family, bold);
    if (!face.get()) return BitmapFont{};
    // The baseline where base's glyphs sit, doubled.
    face.setHeight(pixelHeight);
    // Measured at the base height, before the switch to the doubled one: an ascent of 11 gives 2 *
    // (1 + 11) = 24, where measuring at double size could round differently.
    const int baseline = 2 * (1 + face.ascentDescent().first);
    std::vector<std::pair<int, int>> origins;
    BitmapFont dense = doubledCells(base, 32, 125, origins);
    if (dense.glyphs.width <= 0) return dense;
    face.setHeight(2 * pixelHeight);
    for (int c = 33; c <= 125; ++c) {
        const int box = dense.widths[c];
        if (box <= 0) continue;
        // Rounded separately, the larger advance may differ from the doubled one by a pixel or
        // two: the glyph is centred in its doubled box.
        const int shift = (box - face.advance(static_cast<unsigned char>(c))) / 2;
        if (!face.render(c)) continue;
        const auto [x, y] = origins[c];
        face.blit(dense.glyphs, x + 1 + shift, y + baseline, x, y, x + box + 2, y + dense.charHeight);
    }
    return dense;
}

}  // namespace velmora
