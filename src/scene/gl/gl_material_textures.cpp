// SPDX-License-Identifier: MIT
#include "scene/gl/gl_material_textures.h"

#include <algorithm>
#include <optional>

#include "scene/gl/gl_common.h"

namespace velmora::gl {

// The result is cached per material, failures included. The pointer stays valid while other
// materials are added, since a std::map does not move its elements, but destroy() ends its life.
const TexturePixels* MaterialTextures::pixels(MaterialRef ref) {
    if (ref.index < 0) return nullptr;
    const auto& lib = materialLibrary(ref.library);
    if (ref.index >= static_cast<int>(lib.size())) return nullptr;
    const Key key = keyOf(ref);
    // An entry holding an empty optional marks a picture that failed before, so it gives null
    // without decoding again.
    if (auto it = pictures_.find(key); it != pictures_.end()) return it->second ? &*it->second : nullptr;
    std::optional<TexturePixels>& p = pictures_[key];
    // An adopted picture is moved out and serves one taker: whichever of pixels() and texture()
    // asks first gets it, and the other decodes its own.
    if (auto ahead = adopted_.find(key); ahead != adopted_.end()) {
        p = std::move(ahead->second);
        adopted_.erase(ahead);
    } else {
        p = decodeMaterialPicture(assets_, ref, false, MipChain::Skip);
    }
    if (!p || p->levels.empty()) {
        p.reset();
        return nullptr;
    }
    // Only level 0 is read on this side (an adopted picture may bring a chain); the chain is
    // made from whatever is built from it.
    p->levels.resize(1);
    p->levels.shrink_to_fit();
    return &*p;
}

unsigned MaterialTextures::texture(MaterialRef ref, bool dense) {
    if (ref.index < 0) return 0;
    const auto& lib = materialLibrary(ref.library);
    if (ref.index >= static_cast<int>(lib.size())) return 0;
    const MaterialDef& m = lib[static_cast<std::size_t>(ref.index)];
    // Falling back before the key is made lets both densities share one texture entry instead of
    // uploading the same picture twice.
    if (dense && m.denseTextureAsset.empty()) dense = false;
    const Key key = keyOf(ref, dense);
    Texture& t = textures_[key];
    if (t.id) return t.id;
    // A failed dense picture falls back to the 1x entry; that call passes false, so the recursion
    // goes one deep at most.
    if (t.tried) return dense ? texture(ref, false) : 0;
    // Set before decoding, so a failure is remembered too.
    t.tried = true;
    std::optional<TexturePixels> pixels;
    if (auto ahead = adopted_.find(key); ahead != adopted_.end()) {
        pixels = std::move(ahead->second);
        adopted_.erase(ahead);
    } else {
        pixels = decodeMaterialPicture(assets_, ref, dense);
    }
    if (!pixels || pixels->levels.empty()) return dense ? texture(ref, false) : 0;
    // An adopted picture may come without its chain.
    makePowerOfTwoWithChain(*pixels);
    // Levels larger than the driver takes are left out: the chain starts where it fits.
    const std::size_t first = firstLevelWithin(pixels->width, pixels->height, pixels->levels.size(),
                                               caps_.maxTextureSize);
    // With first = 2, a 2048x2 picture starts at 512 by max(1, 0) = 1.
    int w = std::max(1, pixels->width >> first), h = std::max(1, pixels->height >> first);
    glGenTextures(1, &t.id);
    glBindTexture(GL_TEXTURE_2D, t.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    if (caps_.anisotropic)
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, caps_.anisotropyFor(m.anisotropic));
    for (std::size_t level = first; level < pixels->levels.size(); ++level) {
        // GL's levels must count from 0 for the chain to be complete, hence level - first.
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level - first), GL_RGBA8, w, h, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, pixels->levels[level].data());
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
    }
    return t.id;
}

// The key is the 1x one, so a dense picture cannot be handed in here. A second call before first
// use replaces the waiting picture.
void MaterialTextures::adopt(MaterialRef ref, TexturePixels pixels) {
    if (ref.index < 0) return;
    const Key key = keyOf(ref);
    auto it = textures_.find(key);
    if (it != textures_.end() && it->second.tried) return;  // already drawn: nothing to replace
    if (pictures_.count(key)) return;
    adopted_[key] = std::move(pixels);
}

// Clearing the maps also forgets failed tries, so later calls decode and upload afresh. Deleting
// textures needs their GL context current.
void MaterialTextures::destroy() {
    for (auto& [key, t] : textures_) deleteTexture(t.id);
    textures_.clear();
    adopted_.clear();
    pictures_.clear();
}

}  // namespace velmora::gl
