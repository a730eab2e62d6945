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
    // Multisampled framebuffer objects that resolve by a blit (core from 3.0, or the extensions);
    // maxSamples is the driver's limit for them.
    bool multisampleFramebuffer = false;
    int maxSamples = 0;
    // The largest texture side the driver takes (OpenGL 1.1's generic one: 1024); 0 unknown.
    int maxTextureSize = 0;
    // GL_CLAMP_TO_EDGE: core from 1.2, an extension before; OpenGL 1.1 knows only GL_CLAMP.
    bool edgeClamp = true;
    // The processor fills the pixels (Mesa's software rasterisers, Windows' generic OpenGL),
    // told by the renderer string: every pixel of every frame costs processor time.
    bool softwareRenderer = false;
    bool combinerUsable() const { return multitexture && textureEnvCombine; }
    // The anisotropy a texture is filtered with: the hardware's most (16 at most, beyond which no
    // driver samples more) for a texture that asks for it, else none.
    float anisotropyFor(bool wanted) const;
    // Samples per pixel for the globe's edge: `requested` where the driver can (clamped to its
    // limit), kAutoSamples choosing 4 on graphics hardware and none on a software rasteriser,
    // which fills every sample on the processor; 0 means none (fewer than 2 is no multisampling).
    int samplesFor(int requested) const;
};

inline constexpr int kAutoSamples = -1;

// version is GL_VERSION's text: from 3.0 framebuffer objects are core.
GlCaps parseGlCaps(std::string_view extensions, std::string_view hidden, std::string_view renderer = {},
                   std::string_view version = {});
// Whether a GL_VERSION string ("1.1.0", "4.5 (Compatibility Profile) Mesa ...") names at least
// major.minor; false for text that names no version.
bool glVersionAtLeast(std::string_view version, int major, int minor);

// Framebuffer objects with multisampled renderbuffers and blits.
struct GlFramebufferEntryPoints {
    void (*genFramebuffers)(int, unsigned*) = nullptr;
    void (*deleteFramebuffers)(int, const unsigned*) = nullptr;
    void (*bindFramebuffer)(unsigned, unsigned) = nullptr;
    void (*framebufferRenderbuffer)(unsigned, unsigned, unsigned, unsigned) = nullptr;
    unsigned (*checkFramebufferStatus)(unsigned) = nullptr;
    void (*genRenderbuffers)(int, unsigned*) = nullptr;
    void (*deleteRenderbuffers)(int, const unsigned*) = nullptr;
    void (*bindRenderbuffer)(unsigned, unsigned) = nullptr;
    void (*renderbufferStorageMultisample)(unsigned, int, unsigned, int, int) = nullptr;
    void (*blitFramebuffer)(int, int, int, int, int, int, int, int, unsigned, unsigned) = nullptr;

    bool complete() const {
        return genFramebuffers && deleteFramebuffers && bindFramebuffer && framebufferRenderbuffer &&
               checkFramebufferStatus && genRenderbuffers && deleteRenderbuffers && bindRenderbuffer &&
               renderbufferStorageMultisample && blitFramebuffer;
    }
};

// The entry points past OpenGL 1.1, fetched through the context's loader; null where the driver
// lacks them (buffer objects all or none). The types are GL's, spelled without its header.
struct GlEntryPoints {
    void (*activeTexture)(unsigned) = nullptr;
    void (*multiTexCoord2f)(unsigned, float, float) = nullptr;
    void (*genBuffers)(int, unsigned*) = nullptr;
    void (*bindBuffer)(unsigned, unsigned) = nullptr;
    void (*bufferData)(unsigned, std::ptrdiff_t, const void*, unsigned) = nullptr;
    void (*deleteBuffers)(int, const unsigned*) = nullptr;
    GlFramebufferEntryPoints framebuffer;  // all or none

    bool buffers() const { return genBuffers != nullptr; }
    bool framebuffers() const { return framebuffer.genFramebuffers != nullptr; }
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
