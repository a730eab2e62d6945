// SPDX-License-Identifier: MIT
#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "scene/materials.h"
#include "scene/scene_model.h"

namespace velmora {

using AssetSource = std::function<std::span<const std::byte>(std::string_view)>;

// A material's picture as the renderer uploads it: RGBA rows bottom row first, the material's
// image gamma applied, and the whole mipmap chain. A picture whose sides are not powers of two
// is resampled up to the next ones, since OpenGL 1.1 takes no other size and builds no chain.
struct TexturePixels {
    int width = 0, height = 0;
    std::vector<std::vector<unsigned char>> levels;  // level 0 first
};

// Decodes the picture of a material, its 2x version when dense. Returns nullopt when the
// material has no such picture, is not in its library, or its bytes do not decode (it then
// draws untextured, or with its 1x picture). Needs no GL context, so start-up may run it on
// another thread. Without the chain only level 0 is made (the Earth maps: the globe's baked
// picture is made from it and has a chain of its own).
enum class MipChain { Make, Skip };
std::optional<TexturePixels> decodeMaterialPicture(const AssetSource& assets, MaterialRef ref, bool dense = false,
                                                   MipChain chain = MipChain::Make);
// The same at the given density; nullopt too where the material has no picture of that density.
std::optional<TexturePixels> decodeMaterialPicture(const AssetSource& assets, MaterialRef ref, Density density,
                                                   MipChain chain);

// The next mipmap level of a w x h RGBA image (src holds w * h * 4 bytes): each texel the mean
// of the 2x2 texels under it (2x1 or 1x2 once a side is down to one), each row's pair averaged
// first and halves rounded up.
std::vector<unsigned char> halveImage(const std::vector<unsigned char>& src, int w, int h);
// The same into dst, reusing its buffer.
void halveImageInto(const std::vector<unsigned char>& src, int w, int h, std::vector<unsigned char>& dst);

// Appends levels halved from the last one down to 1 x 1 when both sides of level 0 (w x h) are
// powers of two; leaves a picture of any other size with level 0 alone.
void appendMipmapChain(std::vector<std::vector<unsigned char>>& levels, int w, int h);
// Gives a picture the shape every OpenGL from 1.1 on takes: level 0 resampled (bilinearly, at
// texel centres) up to the next powers of two where a side is not one, and the whole chain
// below it. A picture already in that shape is left as it is.
void makePowerOfTwoWithChain(TexturePixels& p);

// The first of a chain's levels (level 0 of w x h, count levels) whose sides are both within
// maxSide, the driver's largest texture; the last level when none is, 0 when maxSide is unknown
// (0 or less).
std::size_t firstLevelWithin(int w, int h, std::size_t count, int maxSide);

// Rebuilds the levels after level 0 in the buffers already there: the same chain
// appendMipmapChain makes, without allocating when the levels were made before.
void refreshMipmapChain(std::vector<std::vector<unsigned char>>& levels, int w, int h);

}  // namespace velmora
