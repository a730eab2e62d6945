// SPDX-License-Identifier: MIT
#pragma once
#include <array>
#include <cstdint>

#include "core/random.h"
#include "scene/gl/gl_caps.h"
#include "scene/scene_model.h"

namespace velmora::gl {

// The lens flares: streaks and rays as unit patterns compiled once, scaled to the drawn radius
// by the matrix; the sun's rays come from a picture drawn once into a texture.
class Flares {
public:
    explicit Flares(const GlCaps& caps) : caps_(caps) {}
    // Builds the sun's ray picture the first time (see GlRenderer::prepareSunFlare).
    void prepareSunPicture(const WorldScene& w, const ViewScene& v, bool firstFrame);
    // Draws the flare at its projected place with the radius the show's step gave it.
    // The flare is laid out in the view's HUD pixels, which the view maps to its own; only line
    // widths, which GL takes in device pixels, need the view's pixel scale.
    void draw(const ViewScene& s, const LensFlare& f, const Vec3& world, bool useRayTexture, double pixelScale);
    void destroy();

private:
    struct RayPattern {
        unsigned list = 0;
        std::uint32_t seed = 0;
        int resolution = -1;
    };
    unsigned rayPatternList(const LensFlare& f, int slot);
    unsigned streakPatternList(int count);
    unsigned rayQuad();

    const GlCaps& caps_;
    unsigned streakList_ = 0;
    int streakListCount_ = -1;
    std::array<RayPattern, 2> rayPatterns_{};
    unsigned rayQuadList_ = 0;
    unsigned rayTexture_ = 0;
    int rayTextureSide_ = 0;
};

}  // namespace velmora::gl
