// SPDX-License-Identifier: MIT
#include "platform/egl/egl_context.h"

#include <EGL/eglext.h>

#include <algorithm>
#include <vector>

namespace velmora::egl {

namespace {

// Eight bits a channel with eight of alpha first: a buffer without alpha leaves its spare byte
// to whatever the rasteriser wrote there, which weston's pixman renderer reads as alpha, while
// alpha the window sets to 1 before each swap is opaque to every compositor. Deeper formats
// cost the software rasteriser and the compositor dearly.
int configRank(EGLDisplay display, EGLConfig c) {
    EGLint r = 0, g = 0, b = 0, a = 0;
    eglGetConfigAttrib(display, c, EGL_RED_SIZE, &r);
    eglGetConfigAttrib(display, c, EGL_GREEN_SIZE, &g);
    eglGetConfigAttrib(display, c, EGL_BLUE_SIZE, &b);
    eglGetConfigAttrib(display, c, EGL_ALPHA_SIZE, &a);
    const bool eight = r == 8 && g == 8 && b == 8;
    return (eight ? 0 : 2) + (a == 8 ? 0 : 1);
}

}  // namespace

std::unique_ptr<EglContext> EglContext::open(EGLenum platform, void* nativeDisplay, EGLint surfaceType,
                                             ConfigChoice choice, const EglMessages& messages, const char* contextFailed,
                                             std::string& error) {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    std::unique_ptr<EglContext> c(new EglContext());
    EGLDisplay display = getPlatformDisplay ? getPlatformDisplay(platform, nativeDisplay, nullptr) : EGL_NO_DISPLAY;
    if (display == EGL_NO_DISPLAY) {
        error = messages.noDisplay;
        return nullptr;
    }
    if (!eglInitialize(display, nullptr, nullptr)) {
        error = messages.initFailed;
        return nullptr;
    }
    c->display_ = display;  // from here the destructor terminates it
    eglBindAPI(EGL_OPENGL_API);
    const EGLint attrs[] = {EGL_SURFACE_TYPE, surfaceType, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_RED_SIZE, 8,
                            EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
    // All of them: without a depth size asked for, the list (sorted by colour bits, then no depth
    // first) is long, and the one ranked best may lie far down it.
    EGLint n = 0;
    std::vector<EGLConfig> configs;
    if (eglChooseConfig(display, attrs, nullptr, 0, &n) && n > 0) {
        configs.resize(static_cast<std::size_t>(n));
        if (!eglChooseConfig(display, attrs, configs.data(), n, &n)) n = 0;
    }
    if (n < 1) {
        error = messages.noConfig;
        return nullptr;
    }
    c->config_ = choice == ConfigChoice::FirstMatch
                     ? configs[0]
                     : *std::min_element(configs.begin(), configs.begin() + n, [&](EGLConfig x, EGLConfig y) {
                           return configRank(display, x) < configRank(display, y);
                       });
    // 2.1 asks for the fixed-function pipeline; Mesa answers with its compatibility profile.
    const EGLint ctxAttrs[] = {EGL_CONTEXT_MAJOR_VERSION, 2, EGL_CONTEXT_MINOR_VERSION, 1, EGL_NONE};
    c->context_ = eglCreateContext(display, c->config_, EGL_NO_CONTEXT, ctxAttrs);
    if (c->context_ == EGL_NO_CONTEXT) {
        error = contextFailed;
        return nullptr;
    }
    return c;
}

EglContext::~EglContext() {
    if (display_ == EGL_NO_DISPLAY) return;
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
    eglTerminate(display_);
}

bool EglContext::makeCurrent(EGLSurface draw, EGLSurface read) const {
    const EGLContext ctx = draw == EGL_NO_SURFACE && read == EGL_NO_SURFACE ? EGL_NO_CONTEXT : context_;
    return eglMakeCurrent(display_, draw, read, ctx) == EGL_TRUE;
}

void* EglContext::glProc(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

}  // namespace velmora::egl
