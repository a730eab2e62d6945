#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "scene/scene_model.h"

namespace velmora {

// What the driver offers, read from its extension string. A name listed in the hidden set is
// treated as absent, so users and tests can force the fallbacks. Anisotropic filtering counts
// only on graphics hardware: a software rasteriser (named by its renderer string) gets none.
struct GlCaps {
    bool multitexture = false;
    bool textureEnvCombine = false;
    bool anisotropic = false;
    float maxAnisotropy = 1;
    bool combinerUsable() const { return multitexture && textureEnvCombine; }
};

GlCaps parseGlCaps(std::string_view extensions, std::string_view hidden, std::string_view renderer = {});

using AssetSource = std::function<std::span<const std::byte>(std::string_view)>;
using GlProcLoader = void* (*)(const char*);

// A material's picture as the renderer uploads it: RGBA rows bottom row first, the material's
// image gamma applied, and the whole mipmap chain when both sides are powers of two (otherwise
// level 0 alone, and the driver builds the rest).
struct TexturePixels {
    int width = 0, height = 0;
    std::vector<std::vector<unsigned char>> levels;  // level 0 first
};

// Decodes the picture of a material. Returns nullopt when the material has no picture, is not
// in its library, or its bytes do not decode (it then draws untextured). Needs no GL context,
// so start-up may run it on another thread.
std::optional<TexturePixels> decodeMaterialPicture(const AssetSource& assets, MaterialRef ref);

// Draws a Scene with fixed-function OpenGL in the current context. Textures are decoded and
// uploaded the first time something draws with them.
class GlRenderer {
public:
    GlRenderer(AssetSource assets, GlProcLoader loader, std::string hiddenExtensions);
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    const GlCaps& caps() const;
    // Builds the sun flare's ray picture the first time (with the process generator as it is
    // then). Before the first frame it only takes the generator's state, unless the sun's flare
    // shows in that frame; the picture is drawn at the next call, from that state.
    void prepareSunFlare(Scene& scene);
    // Renders one frame; frameSeconds moves the flares' drawn radius.
    void render(Scene& scene, double frameSeconds);
    // A picture decoded ahead of its first draw (decodeMaterialPicture); uploaded when first
    // drawn instead of decoding it then. Ignored once the material has been drawn.
    void adoptPicture(MaterialRef ref, TexturePixels pixels);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace velmora
