// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <utility>

#include "scene/gl/gl_caps.h"
#include "scene/material_pixels.h"

namespace velmora::gl {

// The textures of the material libraries, decoded and uploaded the first time something draws
// with them.
class MaterialTextures {
public:
    MaterialTextures(AssetSource assets, const GlCaps& caps) : assets_(std::move(assets)), caps_(caps) {}

    // The material's texture name; 0 when it has no picture or its picture does not decode
    // (tried once, not every frame). Dense asks for its 2x picture, decoded only then (a screen
    // of usual density never pays for it); a material without one, or whose 2x picture is
    // missing or does not decode, gives its 1x texture.
    unsigned texture(MaterialRef ref, bool dense = false);
    // The material's picture on this side, decoded once and never uploaded, for a texture made
    // from it (level 0 alone is kept); null when it has no picture.
    const TexturePixels* pixels(MaterialRef ref);
    const AssetSource& assets() const { return assets_; }
    // A picture decoded ahead, uploaded at the first draw instead of decoding then; ignored once
    // the material has been drawn.
    void adopt(MaterialRef ref, TexturePixels pixels);
    void destroy();

private:
    struct Texture {
        unsigned id = 0;
        bool tried = false;
    };
    using Key = std::tuple<int, int, bool>;
    static Key keyOf(MaterialRef ref, bool dense = false) { return {static_cast<int>(ref.library), ref.index, dense}; }

    AssetSource assets_;
    const GlCaps& caps_;
    std::map<Key, Texture> textures_;
    std::map<Key, TexturePixels> adopted_;
    std::map<Key, std::optional<TexturePixels>> pictures_;
};

}  // namespace velmora::gl
