#pragma once
#include <memory>
#include <string>

#include "scene/gl/gl_caps.h"
#include "scene/material_pixels.h"
#include "scene/scene_model.h"

namespace velmora {

// Draws a Scene with fixed-function OpenGL in the current context. Textures are decoded and
// uploaded the first time something draws with them. Everything it creates in the context is
// deleted when it is destroyed, so the context must still be current then.
class GlRenderer {
public:
    GlRenderer(AssetSource assets, GlProcLoader loader, std::string hiddenExtensions);
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    const GlCaps& caps() const;
    // Builds the sun flare's ray picture the first time (with the process generator as it is
    // then). Before the first frame it only takes the generator's state, unless the sun's flare
    // is drawn in that frame; the picture is drawn at the next call, from that state.
    void prepareSunFlare(const Scene& scene);
    // Renders one frame of the scene as the show's step left it; keeps only its own caches.
    void render(const Scene& scene);
    // A picture decoded ahead of its first draw (decodeMaterialPicture); uploaded when first
    // drawn instead of decoding it then. Ignored once the material has been drawn.
    void adoptPicture(MaterialRef ref, TexturePixels pixels);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace velmora
