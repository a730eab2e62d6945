// SPDX-License-Identifier: MIT
#pragma once
// Test helper: where a glyph's ink lies in its box, for comparing a font with its dense version.
#include <cmath>

#include "scene/bitmap_font.h"

namespace velmora::testing {

struct GlyphInk {
    double total = 0;   // coverage summed, in 255ths
    double x = 0, y = 0;  // centre of the ink from the box's top-left, in the font's pixels
};

// Ink of character c in its cell (the box with the one-pixel margins each side).
inline GlyphInk glyphInk(const BitmapFont& f, unsigned char c) {
    GlyphInk ink;
    const int w = f.glyphs.width, h = f.glyphs.height;
    const int boxX = static_cast<int>(std::floor(f.rects[c].left * w));
    const int boxY = static_cast<int>(std::floor((1 - f.rects[c].top) * h));
    for (int y = boxY; y < boxY + f.charHeight && y < h; ++y)
        for (int x = boxX - 1; x < boxX + f.widths[c] + 1 && x < w; ++x) {
            if (x < 0 || y < 0) continue;
            const double v = f.glyphs.coverage[static_cast<std::size_t>(y) * w + x];
            ink.total += v;
            ink.x += v * (x + 0.5 - boxX);
            ink.y += v * (y + 0.5 - boxY);
        }
    if (ink.total > 0) ink.x /= ink.total, ink.y /= ink.total;
    return ink;
}

}  // namespace velmora::testing
