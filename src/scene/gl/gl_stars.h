// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <vector>

#include "scene/gl/gl_caps.h"
#include "scene/gl/gl_sky.h"
#include "scene/scene_model.h"

namespace velmora::gl {

// The star field: vertex arrays built once per star list (in a buffer object where the driver
// has them), drawn as points in batches of equal size, only the stars in view.
class Stars {
public:
    explicit Stars(const GlEntryPoints& fn) : fn_(fn) {}
    // Rebuilds the arrays when the scene's stars differ from those they were built from (a
    // compare costs far less than a frame's points).
    void sync(const std::vector<Star>& stars);
    // Inside beginSky: the dome's matrix is current. pixelScale: the view's drawable pixels per
    // HUD pixel, which the point sizes (made for a screen at scale 1) are multiplied by.
    void draw(const ViewScene& s, const SkyPlacement& sky, double pixelScale);
    void destroy();

private:
    struct Vertex {
        float x, y, z;
        unsigned char rgba[4];
    };
    struct Batch {
        float size;
        int first, count;
    };
    void build(const std::vector<Star>& stars);
    const unsigned char* dimmedColors(double pixelScale);

    const GlEntryPoints& fn_;
    bool built_ = false;
    std::vector<Star> builtFrom_;
    std::vector<Vertex> vertices_;
    std::vector<Batch> batches_;
    // Indices of the stars in view this frame, batch by batch; capacity for all, so no frame
    // allocates.
    std::vector<unsigned> indices_;
    unsigned buffer_ = 0;
    // The colours again for points scaled below a pixel: drawn a pixel wide, each with its
    // area's share of the light as alpha. Made for one scale, again when the scale changes.
    std::vector<unsigned char> dimmed_;
    double dimmedScale_ = 0;
};

}  // namespace velmora::gl
