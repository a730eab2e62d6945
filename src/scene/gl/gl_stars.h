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
    Stars(const GlEntryPoints& fn, std::uint64_t& contentGeneration) : fn_(fn), contentGeneration_(contentGeneration) {}
    // Rebuilds the arrays when the scene's stars differ from those they were built from (a
    // compare costs far less than a frame's points).
    void sync(const std::vector<Star>& stars);
    // Inside beginSky: the dome's matrix is current.
    void draw(const Scene& s, const SkyPlacement& sky);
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

    const GlEntryPoints& fn_;
    std::uint64_t& contentGeneration_;
    bool built_ = false;
    std::vector<Star> builtFrom_;
    std::vector<Vertex> vertices_;
    std::vector<Batch> batches_;
    // Indices of the stars in view this frame, batch by batch; capacity for all, so no frame
    // allocates.
    std::vector<unsigned> indices_;
    unsigned buffer_ = 0;
};

}  // namespace velmora::gl
