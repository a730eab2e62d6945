// SPDX-License-Identifier: MIT
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "scene/globe_bake.h"
#include "scene/material_pixels.h"
#include "scene/materials.h"

namespace velmora {

// The lit globe's picture for the light and map density asked for, and the maps it is made
// from: the 1x maps as the caller keeps them, the denser ones decoded the first time a picture
// of their density is asked for (a missing or damaged one gives way to the next less dense).
//
// Each picture is exactly the one for its lighting and density, made before update() returns,
// unless background is on (a live show): then, once there is a picture, a new one is made, and
// any denser map decoded, on another core while the last one stays in use. A 4x bake is about
// a tenth of a second, which would stretch a frame; recordings keep every frame exact.
class GlobeBaker {
public:
    // The 1x picture of a material (MipChain::Skip), or null; called on the caller's thread only.
    using BaseMap = std::function<const TexturePixels*(MaterialRef)>;
    GlobeBaker(AssetSource assets, BaseMap base);
    ~GlobeBaker();  // waits for a bake still running
    GlobeBaker(const GlobeBaker&) = delete;
    GlobeBaker& operator=(const GlobeBaker&) = delete;

    // Set before the first update.
    void setBackground(bool on) { background_ = on; }
    // True when lit() holds a new picture to show, once per picture.
    bool update(const GlobeLightingInput& in, Density density);
    // The last picture update() gave; valid until the next update.
    const TexturePixels& lit() const { return lit_; }
    // A picture has been made (none without a day map).
    bool hasPicture() const { return baked_; }
    // Counts the bakes done on another core, including one waiting for update() to take it: a
    // new count means a new picture, even though nothing the frame shows has changed.
    unsigned long finishedBakes() const;
    // Waits for a bake still running and forgets every picture and dense map.
    void reset();

private:
    struct Job;
    struct Slot {
        bool tried = false;
        std::optional<TexturePixels> pixels;
    };
    // [day, night][2x, 4x]
    using Maps = std::array<std::array<Slot, 2>, 2>;

    // The densest map (0 day, 1 night) up to the density that decodes: one kept, or one not yet
    // tried decoded into decoded; base when none does.
    const TexturePixels* pick(int map, Density density, Maps& decoded, const TexturePixels* base) const;
    std::optional<TexturePixels> decode(int map, Density density) const;
    bool bakeHere(const GlobeLightingInput& in, Density density);
    void startJob(const GlobeLightingInput& in, Density density, bool fresh);
    static void run(const GlobeBaker& self, Job& job);
    bool adoptJob();

    AssetSource assets_;
    BaseMap base_;
    bool background_ = false;
    Maps maps_;
    TexturePixels lit_;  // kept so that the next bake reuses its buffers
    bool baked_ = false;
    GlobeLightingInput bakedFor_;
    Density bakedDensity_ = Density::X1;
    std::unique_ptr<Job> job_;
    unsigned long finished_ = 0;
};

}  // namespace velmora
