// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>

#include "scene/gl/gl_caps.h"
#include "scene/gl/gl_material_textures.h"
#include "scene/globe_bake.h"
#include "scene/globe_baker.h"
#include "scene/scene_model.h"

namespace velmora::gl {

// The globe and the site markers, proxies of one small sphere in the globe's frame. The globe
// draws unlit with one texture: the day map already lit (and blended with the night map where
// the driver would combine them), baked again whenever the light changes or the turn reaches
// its next bake step. Texturing the two maps per pixel was most of the globe's cost on a
// software rasteriser; a bake is a few milliseconds about once a minute (a tenth of a second
// with the 4x map, on another core where the show is live).
class Globe {
public:
    Globe(const GlCaps& caps, MaterialTextures& textures)
        : caps_(caps), baker_(textures.assets(), [&textures](MaterialRef r) { return textures.pixels(r); }) {}
    // Compiles the two spheres the first time.
    void build();
    // A view drawn deviceWidth pixels wide that magnifies the 1x maps asks for denser ones;
    // once asked, the globe keeps the densest, so views of several sizes share one bake.
    void draw(const WorldScene& s, const ViewScene& v, int deviceWidth);
    // Bakes on another core while the last picture is drawn (see GlobeBaker).
    void bakeInBackground(bool on) { baker_.setBackground(on); }
    unsigned long finishedBakes() const { return baker_.finishedBakes(); }
    void destroy();

private:
    void emitSphere(double radius, int slices, int stacks, bool texcoords) const;
    // The lit map's texture for this scene, baked when its lighting changed; 0 without a day map.
    unsigned litTexture(const WorldScene& s);
    void upload();
    // Plain bilinear filtering where the globe magnifies its picture, trilinear elsewhere.
    void chooseMinFilter(const ViewScene& v, int deviceWidth) const;

    const GlCaps& caps_;
    GlobeBaker baker_;
    unsigned globeList_ = 0, markerList_ = 0;
    unsigned litTexture_ = 0;
    Density density_ = Density::X1;
    int texWidth_ = 0, texHeight_ = 0;  // the texture's storage
};

}  // namespace velmora::gl
