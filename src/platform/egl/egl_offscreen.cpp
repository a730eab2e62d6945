// SPDX-License-Identifier: MIT
#include "platform/egl/egl_offscreen.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <png.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#ifndef EGL_PLATFORM_SURFACELESS_MESA
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif

namespace velmora::egl {

struct EglOffscreen::Impl {
    EGLDisplay dpy = EGL_NO_DISPLAY;
    EGLContext ctx = EGL_NO_CONTEXT;
    EGLSurface surf = EGL_NO_SURFACE;
};

std::unique_ptr<EglOffscreen> EglOffscreen::create(int width, int height, std::string& error) {
    std::unique_ptr<EglOffscreen> o(new EglOffscreen());
    o->impl_ = std::make_unique<Impl>();
    o->width_ = width;
    o->height_ = height;
    Impl& m = *o->impl_;
    using GetPlatformDisplay = EGLDisplay (*)(EGLenum, void*, const EGLint*);
    auto getPlatformDisplay = reinterpret_cast<GetPlatformDisplay>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay) m.dpy = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (m.dpy == EGL_NO_DISPLAY) {
        error = "no surfaceless EGL display (is Mesa installed?)";
        return nullptr;
    }
    if (!eglInitialize(m.dpy, nullptr, nullptr)) {
        error = "eglInitialize failed";
        m.dpy = EGL_NO_DISPLAY;
        return nullptr;
    }
    eglBindAPI(EGL_OPENGL_API);
    const EGLint cfgAttrs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                               EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_DEPTH_SIZE, 24, EGL_NONE};
    EGLConfig cfg;
    EGLint n = 0;
    if (!eglChooseConfig(m.dpy, cfgAttrs, &cfg, 1, &n) || n < 1) {
        error = "no EGL config for an offscreen OpenGL surface";
        return nullptr;
    }
    const EGLint pbAttrs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    m.surf = eglCreatePbufferSurface(m.dpy, cfg, pbAttrs);
    const EGLint ctxAttrs[] = {EGL_CONTEXT_MAJOR_VERSION, 2, EGL_CONTEXT_MINOR_VERSION, 1, EGL_NONE};
    m.ctx = eglCreateContext(m.dpy, cfg, EGL_NO_CONTEXT, ctxAttrs);
    if (m.surf == EGL_NO_SURFACE || m.ctx == EGL_NO_CONTEXT || !eglMakeCurrent(m.dpy, m.surf, m.surf, m.ctx)) {
        error = "cannot create an offscreen OpenGL context";
        return nullptr;
    }
    return o;
}

EglOffscreen::~EglOffscreen() {
    if (!impl_ || impl_->dpy == EGL_NO_DISPLAY) return;
    eglMakeCurrent(impl_->dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (impl_->ctx != EGL_NO_CONTEXT) eglDestroyContext(impl_->dpy, impl_->ctx);
    if (impl_->surf != EGL_NO_SURFACE) eglDestroySurface(impl_->dpy, impl_->surf);
    eglTerminate(impl_->dpy);
}

void EglOffscreen::readPixels(std::vector<unsigned char>& rgb) const {
    rgb.resize(static_cast<std::size_t>(width_) * height_ * 3);
    std::vector<unsigned char> raw(rgb.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, raw.data());
    const std::size_t row = static_cast<std::size_t>(width_) * 3;
    for (int y = 0; y < height_; ++y)
        std::copy_n(&raw[static_cast<std::size_t>(height_ - 1 - y) * row], row, &rgb[static_cast<std::size_t>(y) * row]);
}

void* EglOffscreen::glProc(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

bool writePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgb,
              std::string& error) {
    error.clear();
    if (rgb.size() < static_cast<std::size_t>(width) * height * 3) {
        error = "the picture is smaller than its size";
        return false;
    }
    // Written under a temporary name and renamed when complete, so a full disk or an
    // interruption never leaves a cut picture under the frame's own name.
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string temp =
        folder + "." + path.substr(slash == std::string::npos ? 0 : slash + 1) + "." + std::to_string(::getpid()) + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    std::FILE* f = fd < 0 ? nullptr : ::fdopen(fd, "wb");
    if (!f) {
        error = std::strerror(errno);
        if (fd >= 0) ::close(fd), ::unlink(temp.c_str());
        return false;
    }
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = static_cast<png_uint_32>(width);
    img.height = static_cast<png_uint_32>(height);
    img.format = PNG_FORMAT_RGB;
    errno = 0;
    bool ok = png_image_write_to_stdio(&img, f, 0, rgb.data(), 0, nullptr) != 0;
    if (ok && (std::fflush(f) != 0 || std::ferror(f))) ok = false;
    int err = errno;
    if (!ok && error.empty()) error = err ? std::strerror(err) : img.message;
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        error = std::strerror(errno);
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        error = std::strerror(errno);
    }
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

}  // namespace velmora::egl
