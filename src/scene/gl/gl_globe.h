#pragma once
#include "scene/gl/gl_caps.h"
#include "scene/gl/gl_material_textures.h"
#include "scene/scene_model.h"

namespace velmora::gl {

// The globe with its day map (blended with the night map where the driver combines textures)
// and the site markers, proxies of one small sphere in the globe's frame.
class Globe {
public:
    Globe(const GlCaps& caps, const GlEntryPoints& fn, MaterialTextures& textures)
        : caps_(caps), fn_(fn), textures_(textures) {}
    // Compiles the two spheres the first time.
    void build();
    void draw(const Scene& s);
    void destroy();

private:
    void emitSphere(double radius, int slices, int stacks, bool texcoords) const;

    const GlCaps& caps_;
    const GlEntryPoints& fn_;
    MaterialTextures& textures_;
    unsigned globeList_ = 0, markerList_ = 0;
};

}  // namespace velmora::gl
