// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <vector>

#include "scene/scene_model.h"

namespace velmora::gl {

// Where the sky dome sits this frame: centred on the eye, just inside the far plane.
struct SkyPlacement {
    Vec3 eye;
    double radius = 1;
};
SkyPlacement skyPlacement(const ViewScene& s);

// Sets up the dome's unlit, depth-free drawing around the placement; endSky restores.
void beginSky(const SkyPlacement& p);
void endSky();

// The sky's colour bands, compiled into one list and rebuilt only when they change (they never
// do after start-up).
class SkyBands {
public:
    // Rebuilds the list when the scene's bands differ from those it was built from.
    void sync(const std::vector<SkyBand>& bands);
    void draw(const std::vector<SkyBand>& bands) const;
    void destroy();

private:
    unsigned list_ = 0;
    std::vector<SkyBand> builtFrom_;
};

}  // namespace velmora::gl
