// SPDX-License-Identifier: MIT
#pragma once
#include <cstddef>
#include <memory>
#include <string>

#include "scene/gl/gl_caps.h"
#include "scene/material_pixels.h"
#include "scene/scene_model.h"

namespace velmora {

// The part of the drawable one view covers, in pixels from its bottom-left corner, and the
// scale its HUD is drawn at (the scene's view size is the HUD's, so the HUD fills the part at
// that scale). A width of 0 means the scene's view size at the origin. countFrame is false for
// the second and later views of a frame.
// cleared: clearDrawable cleared the part this frame, so the 3D picture is drawn without clearing.
struct RenderTarget {
    int x = 0, y = 0, width = 0, height = 0;
    double hudScale = 1;
    bool countFrame = true;
    bool cleared = false;
};

// Draws views of a scene with fixed-function OpenGL in the current context. Textures are decoded and
// uploaded the first time something draws with them. Everything it creates in the context is
// deleted when it is destroyed, so the context must still be current then.
class GlRenderer {
public:
    // samples: per pixel at the globe's edge where the driver can (GlCaps::samplesFor).
    GlRenderer(AssetSource assets, GlProcLoader loader, std::string hiddenExtensions, int samples = kAutoSamples);
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    const GlCaps& caps() const;
    // The samples per pixel the globe's edge is drawn with; 0 for one.
    int samples() const;
    // Builds the sun flare's ray picture the first time, from the generator state the show's
    // step took for it (nothing until then). The first frame goes without the picture unless
    // the sun's flare is drawn in that frame; it is drawn at the next call.
    void prepareSunFlare(const WorldScene& world, const ViewScene& view);
    void prepareSunFlare(const Scene& scene) { prepareSunFlare(scene, scene); }
    // Renders one view of the world as the show's step laid it out into the target; keeps only
    // its own caches.
    void render(const WorldScene& world, const ViewScene& view, const RenderTarget& target = {});
    void render(const Scene& scene, const RenderTarget& target = {}) { render(scene, scene, target); }
    // Paints the target black (a monitor that does not show the show).
    void clearView(const RenderTarget& target);
    // Clears the whole drawable's colour (nothing reads depth) in one go: for views side by side
    // on one surface far cheaper than each view's own clear, which a driver does pixel by pixel
    // when it covers only part of the drawable.
    void clearDrawable(int width, int height);
    // A picture decoded ahead of its first draw (decodeMaterialPicture); uploaded when first
    // drawn instead of decoding it then. Ignored once the material has been drawn.
    void adoptPicture(MaterialRef ref, TexturePixels pixels);
    // A live show bakes the globe's light on another core, drawing the last bake until the new
    // one is done; off (recordings, tests), every frame shows the bake for its own moment. Set
    // before the first render.
    void bakeGlobeInBackground(bool on);
    // Changes when a bake done on another core waits to be drawn: a frame to draw although the
    // show has not moved.
    unsigned long globeBakesFinished() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace velmora
