#pragma once
#include <cstdint>
#include <map>
#include <utility>

#include "scene/gl/gl_caps.h"
#include "scene/material_pixels.h"

namespace velmora::gl {

// The textures of the material libraries, decoded and uploaded the first time something draws
// with them. Each upload bumps the content generation the backdrop copy is keyed on.
class MaterialTextures {
public:
    MaterialTextures(AssetSource assets, const GlCaps& caps, std::uint64_t& contentGeneration)
        : assets_(std::move(assets)), caps_(caps), contentGeneration_(contentGeneration) {}

    // The material's texture name; 0 when it has no picture or its picture does not decode
    // (tried once, not every frame).
    unsigned texture(MaterialRef ref);
    // A picture decoded ahead, uploaded at the first draw instead of decoding then; ignored once
    // the material has been drawn.
    void adopt(MaterialRef ref, TexturePixels pixels);
    void destroy();

private:
    struct Texture {
        unsigned id = 0;
        bool tried = false;
    };
    using Key = std::pair<int, int>;
    static Key keyOf(MaterialRef ref) { return {static_cast<int>(ref.library), ref.index}; }

    AssetSource assets_;
    const GlCaps& caps_;
    std::uint64_t& contentGeneration_;
    std::map<Key, Texture> textures_;
    std::map<Key, TexturePixels> adopted_;
};

}  // namespace velmora::gl
