#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "scene/scene_model.h"

namespace velmora {

// What the driver offers, read from its extension string. A name listed in the hidden set is
// treated as absent, so users and tests can force the fallbacks.
struct GlCaps {
    bool multitexture = false;
    bool textureEnvCombine = false;
    bool anisotropic = false;
    float maxAnisotropy = 1;
    bool combinerUsable() const { return multitexture && textureEnvCombine; }
};

GlCaps parseGlCaps(std::string_view extensions, std::string_view hidden);

using AssetSource = std::function<std::span<const std::byte>(std::string_view)>;
using GlProcLoader = void* (*)(const char*);

// Draws a Scene with fixed-function OpenGL in the current context. Textures are decoded and
// uploaded the first time something draws with them.
class GlRenderer {
public:
    GlRenderer(AssetSource assets, GlProcLoader loader, std::string hiddenExtensions);
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    const GlCaps& caps() const;
    // Builds the sun flare's ray picture the first time (with the process generator as it is).
    void prepareSunFlare(Scene& scene);
    // Renders one frame; frameSeconds moves the flares' drawn radius.
    void render(Scene& scene, double frameSeconds);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace velmora
