// SPDX-License-Identifier: MIT
#include "scene/gl/gl_caps.h"

#include <type_traits>

#include "scene/gl/gl_common.h"

namespace velmora {

GlCaps parseGlCaps(std::string_view extensions, std::string_view hidden, std::string_view renderer) {
    auto has = [&](std::string_view name) {
        auto listed = [&](std::string_view list) {
            std::size_t pos = 0;
            while (pos < list.size()) {
                std::size_t end = list.find_first_of(" ,", pos);
                if (end == std::string_view::npos) end = list.size();
                if (list.substr(pos, end - pos) == name) return true;
                pos = end + 1;
            }
            return false;
        };
        return listed(extensions) && !listed(hidden);
    };
    GlCaps c;
    c.multitexture = has("GL_ARB_multitexture");
    c.textureEnvCombine = has("GL_ARB_texture_env_combine");
    // Mesa's software rasterisers filter anisotropically with an elliptical average whose
    // footprint has no bound: where a globe triangle at the limb turns nearly edge-on, a single
    // frame can take seconds, and the show freezes and stops answering input. They get plain
    // trilinear filtering, which costs them nothing in look at the globe's sizes.
    const bool software = renderer.find("llvmpipe") != std::string_view::npos ||
                          renderer.find("softpipe") != std::string_view::npos ||
                          renderer.find("Software Rasterizer") != std::string_view::npos;
    c.anisotropic = has("GL_EXT_texture_filter_anisotropic") && !software;
    return c;
}

void GlEntryPoints::bindUnit(int unit) const {
    if (activeTexture) activeTexture(GL_TEXTURE0 + static_cast<unsigned>(unit));
}

GlDriver loadGlDriver(GlProcLoader loader, std::string_view hiddenExtensions) {
    GlDriver d;
    GlCaps& caps = d.caps;
    GlEntryPoints& fn = d.fn;
    const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    caps = parseGlCaps(ext ? ext : "", hiddenExtensions, renderer ? renderer : "");
    auto fetch = [&](auto& pointer, const char* name) {
        pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(loader(name));
    };
    if (caps.multitexture && loader) {
        fetch(fn.activeTexture, "glActiveTextureARB");
        fetch(fn.multiTexCoord2f, "glMultiTexCoord2fARB");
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
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        // Buffer objects are core from 1.5; older drivers keep the stars in client arrays.
        bool core15 = version && (version[0] > '1' || (version[0] == '1' && version[2] >= '5'));
        if (!core15 || !fn.genBuffers || !fn.bindBuffer || !fn.bufferData || !fn.deleteBuffers)
            fn.genBuffers = nullptr, fn.bindBuffer = nullptr, fn.bufferData = nullptr, fn.deleteBuffers = nullptr;
    }
    if (caps.anisotropic) {
        GLfloat m = 1;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &m);
        caps.maxAnisotropy = m;
    }
    return d;
}

}  // namespace velmora
