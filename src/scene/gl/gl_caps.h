// SPDX-License-Identifier: MIT
#pragma once
#include <cstddef>
#include <string_view>

namespace velmora {

using GlProcLoader = void* (*)(const char*);

// What the driver offers, read from its extension string. A name listed in the hidden set is
// treated as absent, so users and tests can force the fallbacks. Anisotropic filtering counts
// only on graphics hardware: a software rasteriser (named by its renderer string) gets none.
struct GlCaps {
    bool multitexture = false;
    bool textureEnvCombine = false;
    bool anisotropic = false;
    float maxAnisotropy = 1;
    // The largest texture side the driver takes (OpenGL 1.1's generic one: 1024); 0 unknown.
    int maxTextureSize = 0;
    // GL_CLAMP_TO_EDGE: core from 1.2, an extension before; OpenGL 1.1 knows only GL_CLAMP.
    bool edgeClamp = true;
    // The processor fills the pixels (Mesa's software rasterisers, Windows' generic OpenGL),
    // told by the renderer string: every pixel of every frame costs processor time.
    bool softwareRenderer = false;
    bool combinerUsable() const { return multitexture && textureEnvCombine; }
};

GlCaps parseGlCaps(std::string_view extensions, std::string_view hidden, std::string_view renderer = {});
// Whether a GL_VERSION string ("1.1.0", "4.5 (Compatibility Profile) Mesa ...") names at least
// major.minor; false for text that names no version.
bool glVersionAtLeast(std::string_view version, int major, int minor);

// The entry points past OpenGL 1.1, fetched through the context's loader; null where the driver
// lacks them (buffer objects all or none). The types are GL's, spelled without its header.
struct GlEntryPoints {
    void (*activeTexture)(unsigned) = nullptr;
    void (*multiTexCoord2f)(unsigned, float, float) = nullptr;
    void (*genBuffers)(int, unsigned*) = nullptr;
    void (*bindBuffer)(unsigned, unsigned) = nullptr;
    void (*bufferData)(unsigned, std::ptrdiff_t, const void*, unsigned) = nullptr;
    void (*deleteBuffers)(int, const unsigned*) = nullptr;

    bool buffers() const { return genBuffers != nullptr; }
    // Selects a texture unit where there is more than one.
    void bindUnit(int unit) const;
};

// Reads the current context's capabilities and entry points; a feature whose entry points are
// missing is reported absent.
struct GlDriver {
    GlCaps caps;
    GlEntryPoints fn;
};
GlDriver loadGlDriver(GlProcLoader loader, std::string_view hiddenExtensions);

}  // namespace velmora
