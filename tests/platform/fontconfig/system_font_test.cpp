// SPDX-License-Identifier: MIT
// The system font rasterised with fontconfig and FreeType, and its version for high-DPI screens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "scene/glyph_ink.h"
#include "platform/system_font.h"
#include "scene/bitmap_font.h"

namespace velmora {

TEST(SystemFont, TheDenseVersionLaysOutAsTheFontAtHalfSizeWithEachGlyphInItsPlace) {
    const BitmapFont base = rasterizeSystemFont("sans-serif", 12, true);
    if (base.glyphs.width <= 0) GTEST_SKIP() << "no sans-serif font on this system";
    BitmapFont font = base;
    ASSERT_TRUE(attachDenser(font, rasterizeDenserSystemFont("sans-serif", 12, true, base)))
        << "cells, widths and spacing exactly doubled";
    const BitmapFont& dense = *font.denser;

    std::vector<GlyphQuad> small, large;
    const std::string text = "Statue of Liberty\rPyramid at Chichen Itza";
    for (TextAlignment a : {TextAlignment::Left, TextAlignment::Right}) {
        layoutText(font, text, a, TextLayout::Top, small);
        layoutText(dense, text, a, TextLayout::Top, large);
        ASSERT_EQ(small.size(), large.size());
        for (std::size_t i = 0; i < small.size(); ++i) {
            EXPECT_EQ(2 * small[i].x0, large[i].x0);
            EXPECT_EQ(2 * small[i].y1, large[i].y1);
            EXPECT_EQ(2 * small[i].x1, large[i].x1);
        }
    }

    // Each glyph drawn where the small one is: its ink's centre within a fraction of a small
    // pixel (the two sizes are hinted apart, but on average they agree), with about four times
    // the ink, so nothing is cut off.
    double worst = 0, sumX = 0, sumY = 0;
    int glyphs = 0;
    for (int c = 33; c <= 125; ++c) {
        const auto a = testing::glyphInk(font, static_cast<unsigned char>(c));
        const auto b = testing::glyphInk(dense, static_cast<unsigned char>(c));
        if (a.total < 255) continue;
        SCOPED_TRACE(std::string("character ") + static_cast<char>(c));
        EXPECT_GT(b.total, 2.5 * a.total);
        EXPECT_LT(b.total, 6.0 * a.total);
        const double dx = b.x / 2 - a.x, dy = b.y / 2 - a.y;
        worst = std::max({worst, std::abs(dx), std::abs(dy)});
        EXPECT_LT(std::abs(dx), 0.75);
        EXPECT_LT(std::abs(dy), 0.75);
        sumX += dx, sumY += dy, ++glyphs;
    }
    ASSERT_GT(glyphs, 80);
    std::printf("glyph ink offsets in small pixels: largest %.2f, mean %.2f across, %.2f down\n", worst,
                sumX / glyphs, sumY / glyphs);
    EXPECT_LT(std::abs(sumX / glyphs), 0.2);
    EXPECT_LT(std::abs(sumY / glyphs), 0.2);
}

TEST(SystemFont, NoDenseVersionWithoutABaseOrAHeight) {
    const BitmapFont base = rasterizeSystemFont("sans-serif", 12, true);
    if (base.glyphs.width <= 0) GTEST_SKIP() << "no sans-serif font on this system";
    EXPECT_EQ(rasterizeDenserSystemFont("sans-serif", 12, true, BitmapFont{}).glyphs.width, 0);
    EXPECT_EQ(rasterizeDenserSystemFont("sans-serif", 0, true, base).glyphs.width, 0);
    EXPECT_TRUE(rasterizeSystemFont("sans-serif", 0, true).glyphs.coverage.empty());
}

}  // namespace velmora
