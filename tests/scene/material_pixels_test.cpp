// SPDX-License-Identifier: MIT
// Material pictures as the renderer uploads them: decoding, gamma, row order and mipmap chains.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/embedded_assets.h"
#include "scene/image.h"
#include "scene/material_pixels.h"
#include "scene/materials.h"

namespace velmora {

TEST(MaterialPicture, IsDecodedBottomRowFirstWithItsGammaAndAWholeMipChain) {
    auto raw = decodeJpeg(embeddedAsset("Night"));
    auto night = decodeMaterialPicture(embeddedAsset, {MaterialLibraryId::Main, 1});
    ASSERT_TRUE(raw && night);
    ASSERT_EQ(night->width, raw->width);
    ASSERT_EQ(night->height, raw->height);
    const auto& base = night->levels[0];
    const int w = night->width, h = night->height;
    // GL's first row is the picture's last; each channel goes through the material's gamma.
    for (int x : {0, 1, w / 2, w - 1}) {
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
    int lw = w, lh = h;
    for (std::size_t level = 1; level < night->levels.size(); ++level) {
        const auto& up = night->levels[level - 1];
        lw = std::max(1, lw / 2), lh = std::max(1, lh / 2);
        ASSERT_EQ(night->levels[level].size(), static_cast<std::size_t>(lw) * lh * 4);
        const int uw = std::max(1, lw * 2);
        for (int c = 0; c < 4 && lh > 1; ++c) {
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
    const Case cases[] = {{8, 2, 4}, {2, 8, 4}, {1, 1, 1}, {6, 4, 1}, {4, 3, 1}};
    for (const Case& c : cases) {
        std::vector<std::vector<unsigned char>> levels{std::vector<unsigned char>(static_cast<std::size_t>(c.w) * c.h * 4, 128)};
        appendMipmapChain(levels, c.w, c.h);
        EXPECT_EQ(levels.size(), c.levels) << c.w << "x" << c.h;
        EXPECT_EQ(levels.back().size(), c.levels > 1 ? 4u : static_cast<std::size_t>(c.w) * c.h * 4);
    }
}

}  // namespace velmora
