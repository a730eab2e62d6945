/*
 * Turns an installed font into one packed picture of 8-bit coverage for characters 32 to 125, plus
 * a width for each. Fontconfig resolves the family to a file, then FreeType measures the
 * characters and renders them. Measuring comes first because the cell sizes decide the picture's
 * size and each glyph's place in it. A failure that stops the work returns a default BitmapFont,
 * while a glyph that cannot be loaded is skipped.
 */
#include "scene/system_font.h"

#include <algorithm>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace velmora {

namespace {

std::string findFontFile(const std::string& family, bool bold) {
    std::string result;
    if (!FcInit()) return result;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
    if (!pat) return result;
    FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    // Both substitutions must precede the match: they apply the configured aliases and fill in
    // properties left unset. FcFontMatch then picks the nearest font, so an unknown family
    // normally yields a substitute, not an empty result.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res;
    FcPattern* match = FcFontMatch(nullptr, pat, &res);
    if (match) {
        FcChar8* file = nullptr;
        // The string belongs to match, so it is copied before the pattern is destroyed.
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
            result = reinterpret_cast<const char*>(file);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    return result;
}

}  // namespace

BitmapFont rasterizeSystemFont(const std::string& family, int pixelHeight, bool bold) {
    BitmapFont font;
    std::string file = findFontFile(family, bold);
    if (file.empty()) return font;
    FT_Library lib;
    if (FT_Init_FreeType(&lib)) return font;
    FT_Face face;
    if (FT_New_Face(lib, file.c_str(), 0, &face)) {
        FT_Done_FreeType(lib);
        return font;
    }
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelHeight));
    auto advance = [&](unsigned char c) {
        if (FT_Load_Char(face, c, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT)) return 0;
        // Advances come in 64ths of a pixel; adding 32 rounds to the nearest, so 434 gives 466 >>
        // 6 = 7.
        return static_cast<int>((face->glyph->advance.x + 32) >> 6);
    };
    // Extent of the tallest and deepest characters, as the rule measures a sample string.
    int ascent = 0, descent = 0;
    for (unsigned char c : std::string("\"_pI|,")) {
        if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT)) continue;
        ascent = std::max(ascent, face->glyph->bitmap_top);
        descent = std::max(descent, static_cast<int>(face->glyph->bitmap.rows) - face->glyph->bitmap_top);
    }
    font.charWidth = std::max({advance('M'), advance('W'), advance('_')}) + 2;
    font.charHeight = ascent + descent + 2;
    for (int c = 32; c <= 125; ++c) font.widths[c] = advance(static_cast<unsigned char>(c));
    auto [pw, ph] = choosePictureSize(font, 32, 125);
    std::vector<std::pair<int, int>> origins;
    if (pw == 0 || !packGlyphCells(font, 32, 125, pw, ph, &origins)) {
        FT_Done_Face(face);
        FT_Done_FreeType(lib);
        return BitmapFont{};
    }
    font.glyphs.width = pw;
    font.glyphs.height = ph;
    font.glyphs.coverage.assign(static_cast<std::size_t>(pw) * ph, 0);
    // Space has a width and a cell but nothing to draw, so rendering starts at 33.
    for (int c = 33; c <= 125; ++c) {
        if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT)) continue;
        const FT_Bitmap& bm = face->glyph->bitmap;
        int ox = origins[c].first + 1 + face->glyph->bitmap_left;
        // Lines up the baselines: with ascent 12, a glyph reaching 9 above the baseline starts 4
        // rows below its origin, one of them margin.
        int oy = origins[c].second + 1 + ascent - face->glyph->bitmap_top;
        for (unsigned r = 0; r < bm.rows; ++r)
            for (unsigned col = 0; col < bm.width; ++col) {
                int x = ox + static_cast<int>(col), y = oy + static_cast<int>(r);
                // Stay inside the glyph's own cell so neighbours never bleed into each other.
                if (x < origins[c].first || x >= origins[c].first + font.widths[c] + 2 || y < 0 || y >= ph) continue;
                unsigned char v = bm.buffer[r * bm.pitch + col];
                auto& dst = font.glyphs.coverage[static_cast<std::size_t>(y) * pw + x];
                dst = std::max(dst, v);
            }
    }
    font.generation = 1;
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return font;
}

}  // namespace velmora
