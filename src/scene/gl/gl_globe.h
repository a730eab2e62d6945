// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>

#include "scene/gl/gl_caps.h"
#include "scene/gl/gl_material_textures.h"
#include "scene/globe_bake.h"
#include "scene/scene_model.h"

namespace velmora::gl {

// The globe and the site markers, proxies of one small sphere in the globe's frame. The globe
// draws unlit with one texture: the day map already lit (and blended with the night map where
// the driver would combine them), baked again whenever the light changes or the turn reaches
// its next bake step. Texturing the two maps per pixel was most of the globe's cost on a
// software rasteriser; a bake is a few milliseconds about once a minute.
class Globe {
public:
    Globe(const GlCaps& caps, MaterialTextures& textures) : caps_(caps), textures_(textures) {}
    // Compiles the two spheres the first time.
    void build();
    // A view drawn deviceWidth pixels wide that magnifies the 1x maps asks for the 2x maps; once
    // asked, the globe keeps them, so views of several sizes share one bake.
    void draw(const WorldScene& s, const ViewScene& v, int deviceWidth);
    void destroy();

private:
    void emitSphere(double radius, int slices, int stacks, bool texcoords) const;
    // The lit map's texture for this scene, baked when its lighting changed; 0 without a day map.
    unsigned litTexture(const WorldScene& s);
    void upload();

    const GlCaps& caps_;
    MaterialTextures& textures_;
    unsigned globeList_ = 0, markerList_ = 0;
    unsigned litTexture_ = 0;
    bool baked_ = false;
    bool dense_ = false;
    const TexturePixels* bakedDay_ = nullptr;  // the day map the bake was made from
    int texWidth_ = 0, texHeight_ = 0;  // the texture's storage
    GlobeLightingInput bakedFor_;
    TexturePixels lit_;  // kept so that the next bake reuses its buffers
};

}  // namespace velmora::gl
