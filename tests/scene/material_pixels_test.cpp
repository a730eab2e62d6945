// SPDX-License-Identifier: MIT
// Material pictures as the renderer uploads them: decoding, gamma, row order and mipmap chains.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/assets.h"
#include "platform/image_decoder.h"
#include "scene/material_pixels.h"
#include "scene/materials.h"

namespace velmora {

TEST(MaterialPicture, IsDecodedBottomRowFirstWithItsGammaAndAWholeMipChain) {
    // The plain decode is the reference: three bytes a pixel, top row first, no gamma yet, whereas
    // the material picture holds four bytes a texel.
    auto raw = decodeJpeg(embeddedAsset("Night"));
    auto night = decodeMaterialPicture(embeddedAsset, {MaterialLibraryId::Main, 1});
    ASSERT_TRUE(raw && night);
    ASSERT_EQ(night->width, raw->width);
    ASSERT_EQ(night->height, raw->height);
    const auto& base = night->levels[0];
    const int w = night->width, h = night->height;
    // GL's first row is the picture's last; each channel goes through the material's gamma.
    for (int x : {0, 1, w / 2, w - 1}) {
        // Both end rows are compared, each with the opposite row of the plain decode, so a missing
        // flip shows wherever those rows differ.
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(base[static_cast<std::size_t>(x) * 4 + c],
                      applyImageGamma(raw->pixels[(static_cast<std::size_t>(h - 1) * w + x) * 3 + c], 0.65));
            EXPECT_EQ(base[(static_cast<std::size_t>(h - 1) * w + x) * 4 + c],
                      applyImageGamma(raw->pixels[static_cast<std::size_t>(x) * 3 + c], 0.65));
        }
        EXPECT_EQ(base[static_cast<std::size_t>(x) * 4 + 3], 255);
    }
    // 1024 x 512 halves down to 1 x 1: eleven levels, each texel the mean of four, rows first
    // and halves rounded up.
    ASSERT_EQ(night->levels.size(), 11u);
    // Each side halves on its own and stops at one: 1024 x 512 reaches 2 x 1 at level 9, and level
    // 10 halves only the width.
    int lw = w, lh = h;
    for (std::size_t level = 1; level < night->levels.size(); ++level) {
        const auto& up = night->levels[level - 1];
        lw = std::max(1, lw / 2), lh = std::max(1, lh / 2);
        ASSERT_EQ(night->levels[level].size(), static_cast<std::size_t>(lw) * lh * 4);
        const int uw = std::max(1, lw * 2);
        // Levels of height one are left out. The last one comes from a 2 x 1 level of 8 bytes,
        // where the second-row offset uw * 4 is already 8, past its end.
        for (int c = 0; c < 4 && lh > 1; ++c) {
            // Only the level's first texel is worked out again; adding 1 before the shift is what
            // rounds a half up.
            int lower = (up[static_cast<std::size_t>(c)] + up[4 + static_cast<std::size_t>(c)] + 1) >> 1;
            int upper = (up[static_cast<std::size_t>(uw) * 4 + c] + up[static_cast<std::size_t>(uw) * 4 + 4 + c] + 1) >> 1;
            EXPECT_EQ(night->levels[level][static_cast<std::size_t>(c)], (lower + upper + 1) >> 1);
        }
    }
    EXPECT_EQ(night->levels.back().size(), 4u);

    // Nothing to decode: no picture, no such material, bytes that are no JPEG.
    EXPECT_FALSE(decodeMaterialPicture(embeddedAsset, {MaterialLibraryId::Main, 2}));
    EXPECT_FALSE(decodeMaterialPicture(embeddedAsset, {MaterialLibraryId::Main, 99}));
    EXPECT_FALSE(decodeMaterialPicture(embeddedAsset, {MaterialLibraryId::Main, -1}));
    // The first two bytes are the JPEG start marker and the other 62 are zero, so a check of the
    // marker alone would let them through.
    const std::byte junk[64] = {std::byte{0xFF}, std::byte{0xD8}};
    auto junkAssets = [&](std::string_view) { return std::span<const std::byte>(junk); };
    EXPECT_FALSE(decodeMaterialPicture(junkAssets, {MaterialLibraryId::Main, 0}));
    EXPECT_FALSE(decodeMaterialPicture(AssetSource{}, {MaterialLibraryId::Main, 0}));
}

TEST(MaterialPicture, HalvingAveragesRowsFirstAndRoundsHalvesUp) {
    auto rgba = [](std::initializer_list<int> reds) {
        // Filled in place: GCC 12 at -O3 misjudges an insert of a brace list (-Wstringop-overflow).
        std::vector<unsigned char> v(reds.size() * 4, 0);
        std::size_t i = 0;
        for (int r : reds) {
            v[i] = static_cast<unsigned char>(r);
            v[i + 3] = 255;
            i += 4;
        }
        return v;
    };
    struct Case {
        const char* what;
        int w, h;
        std::vector<unsigned char> src;
        int nw, nh;
        std::vector<unsigned char> want;
    };
    const Case cases[] = {
        // Rows (0 + 1 -> 1) and (2 + 2 -> 2), then (1 + 2 -> 2): halves rounded up at each stage.
        {"2x2", 2, 2, rgba({0, 1, 2, 2}), 1, 1, rgba({2})},
        {"2x2 exact", 2, 2, rgba({10, 20, 30, 40}), 1, 1, rgba({25})},
        {"a row", 4, 1, rgba({0, 1, 100, 200}), 2, 1, rgba({1, 150})},
        {"a column", 1, 2, rgba({7, 8}), 1, 1, rgba({8})},
        {"4x2", 4, 2, rgba({0, 0, 255, 255, 0, 0, 255, 255}), 2, 1, rgba({0, 255})},
        {"1x1 stays", 1, 1, rgba({9}), 1, 1, rgba({9})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto out = halveImage(c.src, c.w, c.h);
        ASSERT_EQ(out.size(), static_cast<std::size_t>(c.nw) * c.nh * 4);
        EXPECT_EQ(out, c.want);
    }
    // Fewer bytes than the sides promise: a blank level, nothing read past the end.
    EXPECT_EQ(halveImage(rgba({1, 2}), 2, 2), std::vector<unsigned char>(4, 0));
}

TEST(MaterialPicture, ChainsRunToOneTexelOnlyForPowerOfTwoSides) {
    struct Case {
        int w, h;
        std::size_t levels;
    };
    // 8 x 2 runs through 4 x 1 and 2 x 1 to 1 x 1, four levels in all. One side that is no power
    // of two, like the 3 in 4 x 3, leaves the base level alone.
    const Case cases[] = {{8, 2, 4}, {2, 8, 4}, {1, 1, 1}, {6, 4, 1}, {4, 3, 1}};
    for (const Case& c : cases) {
        std::vector<std::vector<unsigned char>> levels{std::vector<unsigned char>(static_cast<std::size_t>(c.w) * c.h * 4, 128)};
        appendMipmapChain(levels, c.w, c.h);
        EXPECT_EQ(levels.size(), c.levels) << c.w << "x" << c.h;
        EXPECT_EQ(levels.back().size(), c.levels > 1 ? 4u : static_cast<std::size_t>(c.w) * c.h * 4);
    }
}

TEST(MaterialPicture, AnyShapeIsUploadedAsPowerOfTwoSidesWithItsOwnChain) {
    // The preview still is 170 x 129, which OpenGL 1.1 refuses: it goes up as 256 x 256 with
    // all nine levels, and stretched over a pane it is the same picture.
    auto raw = decodeJpeg(embeddedAsset("PreviewPic"));
    auto still = decodeMaterialPicture(embeddedAsset, {MaterialLibraryId::Main, 3});
    ASSERT_TRUE(raw && still);
    ASSERT_EQ(raw->width, 170);
    ASSERT_EQ(raw->height, 129);
    EXPECT_EQ(still->width, 256);
    EXPECT_EQ(still->height, 256);
    ASSERT_EQ(still->levels.size(), 9u);
    EXPECT_EQ(still->levels.back().size(), 4u);
    // Each cell of a 4 x 4 grid keeps its mean colour (the source's top row is the upload's
    // last): the picture is the same, not a flat light rectangle.
    auto cellMean = [](const unsigned char* px, int stride, int w, int h, int cx, int cy, int c, bool flip) {
        double sum = 0;
        int n = 0;
        for (int y = cy * h / 4; y < (cy + 1) * h / 4; ++y)
            for (int x = cx * w / 4; x < (cx + 1) * w / 4; ++x, ++n)
                sum += px[(static_cast<std::size_t>(flip ? h - 1 - y : y) * w + x) * stride + c];
        return sum / n;
    };
    double worst = 0, spread = 0;
    for (int cy = 0; cy < 4; ++cy)
        for (int cx = 0; cx < 4; ++cx)
            for (int c = 0; c < 3; ++c) {
                const double want = cellMean(raw->pixels.data(), 3, raw->width, raw->height, cx, cy, c, false);
                const double got = cellMean(still->levels[0].data(), 4, 256, 256, cx, cy, c, true);
                worst = std::max(worst, std::abs(want - got));
                spread = std::max(spread, want - cellMean(raw->pixels.data(), 3, raw->width, raw->height, 0, 0, c, false));
            }
    EXPECT_LT(worst, 3) << "each part of the still where it was";
    EXPECT_GT(spread, 30) << "the fixture has a picture to lose";
    // Its lowest level is the picture's mean colour.
    double mean[3] = {};
    for (std::size_t i = 0; i < raw->pixels.size(); i += 3)
        for (int c = 0; c < 3; ++c) mean[c] += raw->pixels[i + c];
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(still->levels.back()[static_cast<std::size_t>(c)], mean[c] / (raw->width * raw->height), 6) << c;

    struct Case {
        const char* what;
        int w, h;
        std::vector<unsigned char> reds;  // level 0, one texel each
        std::size_t extraLevels;          // levels already there below level 0
        int nw, nh;
        std::vector<unsigned char> wantReds;
        std::size_t levels;
    };
    const Case cases[] = {
        // The centres of 4 texels over 3 fall at -0.125 (clamped to 0), 0.625, 1.375 and 2.125
        // (clamped to 2) source texels.
        {"3x1 up to 4x1", 3, 1, {0, 80, 160}, 0, 4, 1, {0, 50, 110, 160}, 3},
        {"1x3 up to 1x4", 1, 3, {0, 80, 160}, 0, 1, 4, {0, 50, 110, 160}, 3},
        {"already 4x1, chain added", 4, 1, {0, 50, 110, 160}, 0, 4, 1, {0, 50, 110, 160}, 3},
        {"a stale chain is made again", 2, 1, {10, 20}, 5, 2, 1, {10, 20}, 2},
        {"1x1 stays", 1, 1, {9}, 0, 1, 1, {9}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TexturePixels p;
        p.width = c.w, p.height = c.h;
        p.levels.emplace_back();
        for (unsigned char r : c.reds) p.levels[0].insert(p.levels[0].end(), {r, 0, 0, 255});
        for (std::size_t i = 0; i < c.extraLevels; ++i) p.levels.emplace_back(4, 0);
        makePowerOfTwoWithChain(p);
        EXPECT_EQ(p.width, c.nw);
        EXPECT_EQ(p.height, c.nh);
        ASSERT_EQ(p.levels.size(), c.levels);
        std::vector<unsigned char> reds;
        for (std::size_t i = 0; i < p.levels[0].size(); i += 4) reds.push_back(p.levels[0][i]);
        EXPECT_EQ(reds, c.wantReds);
        EXPECT_EQ(p.levels.back().size(), 4u) << "down to one texel";
    }
    // Fewer bytes than the sides promise, or no picture: left alone, nothing read past the end.
    TexturePixels shortOne;
    shortOne.width = shortOne.height = 3;
    shortOne.levels = {std::vector<unsigned char>(8, 1)};
    makePowerOfTwoWithChain(shortOne);
    EXPECT_EQ(shortOne.width, 3);
    EXPECT_EQ(shortOne.levels.size(), 1u);
    TexturePixels none;
    makePowerOfTwoWithChain(none);
    EXPECT_TRUE(none.levels.empty());
}

TEST(MaterialPicture, UploadStartsAtTheFirstLevelTheDriverTakes) {
    struct Case {
        int w, h;
        std::size_t count;
        int maxSide;
        std::size_t first;
    };
    const Case cases[] = {
        {1024, 512, 11, 1024, 0},  // OpenGL 1.1's generic limit: the maps fit
        {2048, 1024, 12, 1024, 1}, {4096, 256, 13, 1024, 2}, {256, 4096, 13, 1024, 2},
        {2048, 1024, 12, 0, 0},    // limit unknown
        {2048, 1024, 1, 1024, 0},  // no smaller level to fall back on
        {64, 64, 7, 1, 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(firstLevelWithin(c.w, c.h, c.count, c.maxSide), c.first) << c.w << "x" << c.h << " within " << c.maxSide;
}

}  // namespace velmora
