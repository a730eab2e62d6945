// SPDX-License-Identifier: MIT
#include "scene/material_pixels.h"

#include <algorithm>
#include <array>

#include "platform/image_decoder.h"
#include "scene/materials.h"

namespace velmora {

namespace {

// Decodes a material's JPEG into bottom-up RGBA texels and builds the mipmap levels below them.
// decodeMaterialPicture finds the material, decodes and flips its image, then, unless the chain is
// skipped, hands it to makePowerOfTwoWithChain, which resamples odd sizes before calling
// appendMipmapChain. Both appendMipmapChain and refreshMipmapChain halve through halveImageInto,
// so a chain built anew and one refilled in place come out the same. Nothing is kept between
// calls: each function works on the buffers it is given.
bool isPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// A power of two comes back unchanged: 1000 gives 1024, 1024 stays, and anything below 1 gives 1.
int nextPowerOfTwo(int v) {
    int p = 1;
    while (p < v) p *= 2;
    return p;
}

// Counts level 0 too: 8 x 2 goes through 4 x 1 and 2 x 1 to 1 x 1, so 4. The halving must match
// appendMipmapChain's, or makePowerOfTwoWithChain would rebuild chains that are already whole.
int chainLength(int w, int h) {
    int count = 1;
    for (; w > 1 || h > 1; w = std::max(1, w / 2), h = std::max(1, h / 2)) ++count;
    return count;
}

// Bilinear at texel centres with clamped edges, as the texture would be sampled stretched.
std::vector<unsigned char> resampleRgba(const std::vector<unsigned char>& src, int w, int h, int nw, int nh) {
    std::vector<unsigned char> dst(static_cast<std::size_t>(nw) * nh * 4);
    // The two source texels a target texel lies between, and the weight of the second. They are
    // worked out once per column and row instead of once per texel.
    struct Tap {
        int i0, i1;
        float f;
    };
    auto taps = [](int from, int to) {
        std::vector<Tap> t(static_cast<std::size_t>(to));
        for (int i = 0; i < to; ++i) {
            // Maps the target texel's centre into source texels. Stretching 3 to 4 gives -0.125,
            // 0.625, 1.375 and 2.125, and the clamp turns the outer two into 0 and 2, the edge
            // texels.
            const float s = std::clamp((static_cast<float>(i) + 0.5f) * from / to - 0.5f, 0.0f,
                                       static_cast<float>(from - 1));
            const int i0 = static_cast<int>(s);
            // On the last source texel i1 would run past the end; it is held there, where the
            // weight is 0 anyway.
            t[static_cast<std::size_t>(i)] = {i0, std::min(i0 + 1, from - 1), s - static_cast<float>(i0)};
        }
        return t;
    };
    const std::vector<Tap> xs = taps(w, nw), ys = taps(h, nh);
    for (int y = 0; y < nh; ++y) {
        const Tap& ty = ys[static_cast<std::size_t>(y)];
        const unsigned char* r0 = &src[static_cast<std::size_t>(ty.i0) * w * 4];
        const unsigned char* r1 = &src[static_cast<std::size_t>(ty.i1) * w * 4];
        unsigned char* out = &dst[static_cast<std::size_t>(y) * nw * 4];
        for (int x = 0; x < nw; ++x) {
            const Tap& tx = xs[static_cast<std::size_t>(x)];
            for (int c = 0; c < 4; ++c) {
                const float top = r0[tx.i0 * 4 + c] + (r0[tx.i1 * 4 + c] - r0[tx.i0 * 4 + c]) * tx.f;
                const float bottom = r1[tx.i0 * 4 + c] + (r1[tx.i1 * 4 + c] - r1[tx.i0 * 4 + c]) * tx.f;
                // The cast truncates, so 0.5 is added to round to nearest. A blend of bytes stays
                // within 0..255 and needs no clamp.
                out[x * 4 + c] = static_cast<unsigned char>(top + (bottom - top) * ty.f + 0.5f);
            }
        }
    }
    return dst;
}

}  // namespace

// Rounded as Mesa's software rasteriser rounds its own generated levels, so both chains are equal.
void halveImageInto(const std::vector<unsigned char>& src, int w, int h, std::vector<unsigned char>& dst) {
    const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
    // Step to the second texel of a pair, 0 along a side that is already one texel, so that the
    // read stays inside the image.
    const int dx = w > 1 ? 1 : 0, dy = h > 1 ? 1 : 0;
    // Sized and zeroed before the check, so a source that is too short yields a blank level of the
    // right size. src and dst must be different vectors, as dst is overwritten before src is read.
    dst.assign(static_cast<std::size_t>(nw) * nh * 4, 0);
    if (w <= 0 || h <= 0 || src.size() < static_cast<std::size_t>(w) * h * 4) return;
    for (int y = 0; y < nh; ++y) {
        const unsigned char* row0 = &src[static_cast<std::size_t>(y * 2) * w * 4];
        const unsigned char* row1 = &src[static_cast<std::size_t>(y * 2 + dy) * w * 4];
        unsigned char* out = &dst[static_cast<std::size_t>(y) * nw * 4];
        for (int x = 0; x < nw; ++x) {
            const int x0 = x * 2 * 4, x1 = (x * 2 + dx) * 4;
            for (int c = 0; c < 4; ++c) {
                // Rounding twice is not the same as rounding the mean once: rows 0, 1 and 0, 0
                // average to 1 and 0, then to 1, though their mean is 0.25.
                if (dx && dy) {
                    const int lower = (row0[x0 + c] + row0[x1 + c] + 1) >> 1;
                    const int upper = (row1[x0 + c] + row1[x1 + c] + 1) >> 1;
                    out[x * 4 + c] = static_cast<unsigned char>((lower + upper + 1) >> 1);
                } else {
                    // With one side down to a single texel, these two corners are the only two
                    // texels of the pair.
                    out[x * 4 + c] = static_cast<unsigned char>((row0[x0 + c] + row1[x1 + c] + 1) >> 1);
                }
            }
        }
    }
}

std::vector<unsigned char> halveImage(const std::vector<unsigned char>& src, int w, int h) {
    std::vector<unsigned char> dst;
    halveImageInto(src, w, h, dst);
    return dst;
}

// w and h must be the size of the last level present, so callers pass a list that holds level 0
// alone.
void appendMipmapChain(std::vector<std::vector<unsigned char>>& levels, int w, int h) {
    if (levels.empty() || !isPowerOfTwo(w) || !isPowerOfTwo(h)) return;
    while (w > 1 || h > 1) {
        levels.push_back(halveImage(levels.back(), w, h));
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
    }
}

void makePowerOfTwoWithChain(TexturePixels& p) {
    if (p.levels.empty() || p.width <= 0 || p.height <= 0 ||
        p.levels[0].size() < static_cast<std::size_t>(p.width) * p.height * 4)
        return;
    // Resampling comes first because appendMipmapChain adds nothing to other sizes. A 1000 x 500
    // picture becomes 1024 x 512, and its old levels are dropped as they no longer fit.
    if (!isPowerOfTwo(p.width) || !isPowerOfTwo(p.height)) {
        const int nw = nextPowerOfTwo(p.width), nh = nextPowerOfTwo(p.height);
        p.levels[0] = resampleRgba(p.levels[0], p.width, p.height, nw, nh);
        p.width = nw;
        p.height = nh;
        p.levels.resize(1);
    }
    // Only the number of levels is compared, not their contents; 1024 x 512 needs 11.
    if (static_cast<int>(p.levels.size()) != chainLength(p.width, p.height)) {
        p.levels.resize(1);
        appendMipmapChain(p.levels, p.width, p.height);
    }
}

// For 4096 x 2048 and a maxSide of 1024 this gives 2, the 1024 x 512 level.
std::size_t firstLevelWithin(int w, int h, std::size_t count, int maxSide) {
    std::size_t first = 0;
    while (maxSide > 0 && (w > maxSide || h > maxSide) && first + 1 < count) {
        ++first;
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
    }
    return first;
}

void refreshMipmapChain(std::vector<std::vector<unsigned char>>& levels, int w, int h) {
    if (levels.empty()) return;
    std::size_t count = 1;
    if (isPowerOfTwo(w) && isPowerOfTwo(h))
        for (int lw = w, lh = h; lw > 1 || lh > 1; lw = std::max(1, lw / 2), lh = std::max(1, lh / 2)) ++count;
    // Resizing keeps the vectors already there, and with them their capacity, which halveImageInto
    // then refills. For a size without a chain it drops all but level 0.
    levels.resize(count);
    for (std::size_t level = 1; level < count; ++level) {
        // Here w and h are still the size of the level above, and are halved only afterwards.
        halveImageInto(levels[level - 1], w, h, levels[level]);
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
    }
}

std::optional<TexturePixels> decodeMaterialPicture(const AssetSource& assets, MaterialRef ref, bool dense,
                                                   MipChain chain) {
    return decodeMaterialPicture(assets, ref, dense ? Density::X2 : Density::X1, chain);
}

std::optional<TexturePixels> decodeMaterialPicture(const AssetSource& assets, MaterialRef ref, Density density,
                                                   MipChain chain) {
    if (ref.index < 0) return std::nullopt;
    const auto& lib = materialLibrary(ref.library);
    if (ref.index >= static_cast<int>(lib.size())) return std::nullopt;
    const MaterialDef& m = lib[static_cast<std::size_t>(ref.index)];
    const std::string_view name = textureAssetAt(m, density);
    if (name.empty()) return std::nullopt;
    // Calling an empty std::function throws, so an unset source is passed on as no bytes.
    auto img = decodeJpeg(assets ? assets(name) : std::span<const std::byte>{});
    if (!img) return std::nullopt;
    // The gamma curve as a table: 256 evaluations instead of three per texel.
    std::array<unsigned char, 256> gamma;
    for (int v = 0; v < 256; ++v) gamma[v] = applyImageGamma(static_cast<unsigned char>(v), m.imageGamma);
    TexturePixels out;
    out.width = img->width;
    out.height = img->height;
    // RGBA with the top row at v = 1: GL's first row is the bottom one.
    std::vector<unsigned char> rgba(static_cast<std::size_t>(img->width) * img->height * 4);
    for (int y = 0; y < img->height; ++y) {
        // The decoded rows run top down with three bytes per texel: in an image 512 high, output
        // row 0 reads row 511.
        const unsigned char* src = &img->pixels[static_cast<std::size_t>(img->height - 1 - y) * img->width * 3];
        unsigned char* dst = &rgba[static_cast<std::size_t>(y) * img->width * 4];
        for (int x = 0; x < img->width; ++x, src += 3, dst += 4) {
            dst[0] = gamma[src[0]];
            dst[1] = gamma[src[1]];
            dst[2] = gamma[src[2]];
            dst[3] = 255;
        }
    }
    // With MipChain::Skip this stays the only level, at the decoded size, whether or not that is a
    // power of two.
    out.levels.push_back(std::move(rgba));
    // Our own chain spares start-up the driver's mipmap pipeline, which costs far more than
    // the filtering itself.
    if (chain == MipChain::Make) makePowerOfTwoWithChain(out);
    return out;
}

}  // namespace velmora
