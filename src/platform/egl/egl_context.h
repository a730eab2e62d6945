// SPDX-License-Identifier: MIT
#pragma once
#include <EGL/egl.h>

#include <memory>
#include <string>

namespace velmora::egl {

// What a caller tells its user when a step fails: each platform names its own display.
struct EglMessages {
    const char* noDisplay;
    const char* initFailed;
    const char* noConfig;
};

// Which of the matching configs: EGL's own first (deepest colour first), or eight bits a channel
// with eight of alpha, which a window on a desktop makes opaque before each swap.
enum class ConfigChoice { FirstMatch, EightBitAlpha };

// An initialised EGL display for one platform with the OpenGL API bound, the config its
// surfaces share and a context on it. Surfaces are the caller's; it destroys them first.
class EglContext {
public:
    // surfaceType: EGL_WINDOW_BIT or EGL_PBUFFER_BIT. nullptr with the matching message (or
    // contextFailed) when a step fails; nothing is left initialised then.
    static std::unique_ptr<EglContext> open(EGLenum platform, void* nativeDisplay, EGLint surfaceType,
                                            ConfigChoice choice, const EglMessages& messages, const char* contextFailed,
                                            std::string& error);
    ~EglContext();
    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;

    EGLDisplay display() const { return display_; }
    EGLConfig config() const { return config_; }
    EGLContext context() const { return context_; }
    // Draws into draw and reads from read with the context; EGL_NO_SURFACE for both releases it.
    bool makeCurrent(EGLSurface draw, EGLSurface read) const;
    bool makeCurrent(EGLSurface surface) const { return makeCurrent(surface, surface); }

    static void* glProc(const char* name);

private:
    EglContext() = default;
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLConfig config_ = nullptr;
    EGLContext context_ = EGL_NO_CONTEXT;
};

}  // namespace velmora::egl
