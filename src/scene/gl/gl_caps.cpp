// SPDX-License-Identifier: MIT
#include "scene/gl/gl_caps.h"

#include <algorithm>
#include <cstdio>
#include <type_traits>

#include "scene/gl/gl_common.h"

namespace velmora {

namespace {

// Works out which optional OpenGL features can be used and fetches the functions they need.
// loadGlDriver reads the current context's strings, lets parseGlCaps turn them into flags, then
// loads entry points and withdraws a flag when the loader does not deliver its functions. Parsing
// makes no GL calls, so it can run on plain strings without a context. The limits queried from the
// driver feed anisotropyFor and samplesFor, which turn a wish into a value within those limits.
bool listedIn(std::string_view list, std::string_view name) {
    std::size_t pos = 0;
    while (pos < list.size()) {
        std::size_t end = list.find_first_of(" ,", pos);
        if (end == std::string_view::npos) end = list.size();
        // Whole names are compared, so GL_EXT_texture is not found inside GL_EXT_texture3D. The
        // empty piece between a comma and a following space matches no real name.
        if (list.substr(pos, end - pos) == name) return true;
        pos = end + 1;
    }
    return false;
}

}  // namespace

GlCaps parseGlCaps(std::string_view extensions, std::string_view hidden, std::string_view renderer,
                   std::string_view version) {
    auto has = [&](std::string_view name) { return listedIn(extensions, name) && !listedIn(hidden, name); };
    GlCaps c;
    c.multitexture = has("GL_ARB_multitexture");
    c.textureEnvCombine = has("GL_ARB_texture_env_combine");
    // Mesa's software rasterisers filter anisotropically with an elliptical average whose
    // footprint has no bound: where a globe triangle at the limb turns nearly edge-on, a single
    // frame can take seconds, and the show freezes and stops answering input. They get plain
    // trilinear filtering, which costs them nothing in look at the globe's sizes.
    bool software = false;
    for (std::string_view name : {"llvmpipe", "softpipe", "Software Rasterizer", "Software Renderer", "GDI Generic",
                                  "SwiftShader", "Basic Render Driver"})
        software = software || renderer.find(name) != std::string_view::npos;
    c.softwareRenderer = software;
    c.anisotropic = has("GL_EXT_texture_filter_anisotropic") && !software;
    // Hiding the ARB name hides the core functions too.
    c.multisampleFramebuffer =
        has("GL_ARB_framebuffer_object") ||
        (glVersionAtLeast(version, 3, 0) && !listedIn(hidden, "GL_ARB_framebuffer_object")) ||
        (has("GL_EXT_framebuffer_object") && has("GL_EXT_framebuffer_multisample") && has("GL_EXT_framebuffer_blit"));
    c.edgeClamp = has("GL_EXT_texture_edge_clamp") || has("GL_SGIS_texture_edge_clamp");
    return c;
}

float GlCaps::anisotropyFor(bool wanted) const {
    // A limit of 8 gives 8, one of 32 gives 16, and a texture that does not ask gets 1, which is
    // plain filtering.
    return anisotropic && wanted ? std::clamp(maxAnisotropy, 1.0f, 16.0f) : 1.0f;
}

int GlCaps::samplesFor(int requested) const {
    if (!multisampleFramebuffer || maxSamples < 2) return 0;
    // With a limit of 8, a request for 16 gives 8, a request for 1 gives 0, and kAutoSamples gives
    // 4 on hardware; with a limit of 2 the automatic choice drops to 2.
    const int wanted = requested == kAutoSamples ? (softwareRenderer ? 0 : 4) : requested;
    return wanted < 2 ? 0 : std::min(wanted, maxSamples);
}

// Compares numbers, not text, so 1.10 counts as later than 1.5. "4.5 (Compatibility Profile)"
// reads 4, then 5, and stops at the space; text that does not start with a digit, such as "OpenGL
// ES 3.0", gives false.
bool glVersionAtLeast(std::string_view version, int major, int minor) {
    auto number = [&](std::size_t& pos) {
        // -1 means no digit was found, which sets a missing number apart from a real 0.
        int v = -1;
        for (; pos < version.size() && version[pos] >= '0' && version[pos] <= '9'; ++pos)
            v = (v < 0 ? 0 : v * 10) + (version[pos] - '0');
        return v;
    };
    std::size_t pos = 0;
    const int ma = number(pos);
    if (ma < 0 || pos >= version.size() || version[pos] != '.') return false;
    ++pos;
    const int mi = number(pos);
    if (mi < 0) return false;
    return ma > major || (ma == major && mi >= minor);
}

// Does nothing when activeTexture was not loaded, since there is then no other unit to select.
void GlEntryPoints::bindUnit(int unit) const {
    if (activeTexture) activeTexture(GL_TEXTURE0 + static_cast<unsigned>(unit));
}

namespace {

template <class Fn>
void fetchProc(GlProcLoader loader, Fn& pointer, const char* name, const char* suffix) {
    // The longest name fetched, glRenderbufferStorageMultisampleEXT, takes 36 bytes with its
    // terminator.
    char full[64];
    std::snprintf(full, sizeof full, "%s%s", name, suffix);
    pointer = reinterpret_cast<Fn>(loader(full));
}

// The suffix is "EXT" for a driver that has only the extensions. A loader may hand out an
// address for any name, so the names fetched are those the driver says it has.
void loadFramebuffers(GlProcLoader loader, const char* suffix, GlCaps& caps, GlEntryPoints& fn) {
    // Fills a local set first, so fn never holds a partial one and framebuffers() can test a
    // single pointer.
    GlFramebufferEntryPoints f;
    fetchProc(loader, f.genFramebuffers, "glGenFramebuffers", suffix);
    fetchProc(loader, f.deleteFramebuffers, "glDeleteFramebuffers", suffix);
    fetchProc(loader, f.bindFramebuffer, "glBindFramebuffer", suffix);
    fetchProc(loader, f.framebufferRenderbuffer, "glFramebufferRenderbuffer", suffix);
    fetchProc(loader, f.checkFramebufferStatus, "glCheckFramebufferStatus", suffix);
    fetchProc(loader, f.genRenderbuffers, "glGenRenderbuffers", suffix);
    fetchProc(loader, f.deleteRenderbuffers, "glDeleteRenderbuffers", suffix);
    fetchProc(loader, f.bindRenderbuffer, "glBindRenderbuffer", suffix);
    fetchProc(loader, f.renderbufferStorageMultisample, "glRenderbufferStorageMultisample", suffix);
    fetchProc(loader, f.blitFramebuffer, "glBlitFramebuffer", suffix);
    caps.multisampleFramebuffer = f.complete();
    if (!f.complete()) return;
    fn.framebuffer = f;
    GLint samples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &samples);
    caps.maxSamples = samples;
}

}  // namespace

// Needs a context current on the calling thread. Strings that come back null are read as empty,
// which leaves the optional features off.
GlDriver loadGlDriver(GlProcLoader loader, std::string_view hiddenExtensions) {
    GlDriver d;
    GlCaps& caps = d.caps;
    GlEntryPoints& fn = d.fn;
    const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* versionText = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const std::string_view version = versionText ? versionText : "";
    caps = parseGlCaps(ext ? ext : "", hiddenExtensions, renderer ? renderer : "", version);
    // parseGlCaps looks only at extension names for edge clamping, so the version is weighed in
    // here.
    caps.edgeClamp = caps.edgeClamp || glVersionAtLeast(version, 1, 2);
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    caps.maxTextureSize = maxSize;
    auto fetch = [&](auto& pointer, const char* name) {
        pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(loader(name));
    };
    if (caps.multitexture && loader) {
        fetch(fn.activeTexture, "glActiveTextureARB");
        fetch(fn.multiTexCoord2f, "glMultiTexCoord2fARB");
        // One function without the other is no use, so both are dropped, and combinerUsable turns
        // false with them.
        if (!fn.activeTexture || !fn.multiTexCoord2f) {
            caps.multitexture = false;
            fn.activeTexture = nullptr;
            fn.multiTexCoord2f = nullptr;
        }
    }
    if (loader) {
        fetch(fn.genBuffers, "glGenBuffers");
        fetch(fn.bindBuffer, "glBindBuffer");
        fetch(fn.bufferData, "glBufferData");
        fetch(fn.deleteBuffers, "glDeleteBuffers");
        // Buffer objects are core from 1.5; older drivers keep the stars in client arrays.
        const bool core15 = glVersionAtLeast(version, 1, 5);
        // All four are cleared together because buffers() looks only at genBuffers.
        if (!core15 || !fn.genBuffers || !fn.bindBuffer || !fn.bufferData || !fn.deleteBuffers) {
            fn.genBuffers = nullptr;
            fn.bindBuffer = nullptr;
            fn.bufferData = nullptr;
            fn.deleteBuffers = nullptr;
        }
    }
    if (caps.multisampleFramebuffer && loader) {
        const bool core = listedIn(ext ? ext : "", "GL_ARB_framebuffer_object") || glVersionAtLeast(version, 3, 0);
        loadFramebuffers(loader, core ? "" : "EXT", caps, fn);
    }
    if (caps.anisotropic) {
        // This limit may be queried only where the extension exists; elsewhere the query raises a
        // GL error. The 1 stands if nothing is written.
        GLfloat m = 1;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &m);
        caps.maxAnisotropy = m;
    }
    return d;
}

}  // namespace velmora
