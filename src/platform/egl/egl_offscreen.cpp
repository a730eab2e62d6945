// SPDX-License-Identifier: MIT
#include "platform/egl/egl_offscreen.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/egl/egl_context.h"
#include "platform/posix/file_io.h"

#ifndef EGL_PLATFORM_SURFACELESS_MESA
// Supplied here only when the EGL headers do not define it, so the build does not depend on how
// recent they are.
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif

namespace velmora::egl {

// Renders OpenGL into a pbuffer with no window, hands back finished frames as RGB rows and encodes
// such rows as PNG files. Creation opens the display and context, makes the pbuffer current and
// looks up the fence functions, so the caller can draw at once on that thread. After each frame
// endFrame limits how far drawing may lag behind; readPixels reads the current surface. The PNG
// writer uses no GL state and can run without a context.
struct EglOffscreen::Impl {
    std::unique_ptr<EglContext> egl;
    EGLSurface surf = EGL_NO_SURFACE;
    // GL 3.2 sync objects, where the context has them.
    using FenceSync = GLsync (*)(GLenum, GLbitfield);
    using ClientWaitSync = GLenum (*)(GLsync, GLbitfield, GLuint64);
    using DeleteSync = void (*)(GLsync);
    FenceSync fenceSync = nullptr;
    ClientWaitSync clientWaitSync = nullptr;
    DeleteSync deleteSync = nullptr;
    GLsync previous = nullptr;  // the fence after the frame before the last one
};

std::unique_ptr<EglOffscreen> EglOffscreen::create(int width, int height, std::string& error) {
    std::unique_ptr<EglOffscreen> o(new EglOffscreen());
    o->impl_ = std::make_unique<Impl>();
    o->width_ = width;
    o->height_ = height;
    Impl& m = *o->impl_;
    static constexpr EglMessages kMessages{"no surfaceless EGL display (is Mesa installed?)", "eglInitialize failed",
                                           "no EGL config for an offscreen OpenGL surface"};
    const char* const contextFailed = "cannot create an offscreen OpenGL context";
    // EGL's first match (ten bits a channel on Mesa): recorded frames and the pixel tests'
    // expectations were made with it.
    m.egl = EglContext::open(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, EGL_PBUFFER_BIT,
                             ConfigChoice::FirstMatch, kMessages, contextFailed, error);
    // EglContext::open has already set error; the destructor of o copes with an Impl that has no
    // egl.
    if (!m.egl) return nullptr;
    const EGLint pbAttrs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    m.surf = eglCreatePbufferSurface(m.egl->display(), m.egl->config(), pbAttrs);
    // The context must be current before the lookups below and before the caller's first GL call.
    // On failure, dropping o destroys whichever of the surface and context exist.
    if (m.surf == EGL_NO_SURFACE || !m.egl->makeCurrent(m.surf)) {
        error = contextFailed;
        return nullptr;
    }
    m.fenceSync = reinterpret_cast<Impl::FenceSync>(glProc("glFenceSync"));
    m.clientWaitSync = reinterpret_cast<Impl::ClientWaitSync>(glProc("glClientWaitSync"));
    m.deleteSync = reinterpret_cast<Impl::DeleteSync>(glProc("glDeleteSync"));
    // The three functions are useful only together, so fenceSync alone serves as the flag that
    // endFrame tests; without it each frame ends in glFinish.
    if (!m.fenceSync || !m.clientWaitSync || !m.deleteSync) m.fenceSync = nullptr;
    return o;
}

void EglOffscreen::endFrame() {
    Impl& m = *impl_;
    if (!m.fenceSync) {
        glFinish();
        return;
    }
    // One frame stays in flight while the next is built, so drawing and building overlap.
    const GLsync fence = m.fenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // The first call finds no earlier fence and waits for nothing. The second creates fence 2,
    // waits for fence 1, deletes it and keeps fence 2 for the third call.
    if (m.previous) {
        m.clientWaitSync(m.previous, GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
        m.deleteSync(m.previous);
    }
    m.previous = fence;
}

EglOffscreen::~EglOffscreen() {
    if (!impl_ || !impl_->egl) return;
    // The fence belongs to the context, so it goes while that is still current. The surface
    // follows once released, and the display is terminated last, when impl_ destroys egl.
    if (impl_->previous) impl_->deleteSync(impl_->previous);
    impl_->egl->makeCurrent(EGL_NO_SURFACE);
    if (impl_->surf != EGL_NO_SURFACE) eglDestroySurface(impl_->egl->display(), impl_->surf);
}

void EglOffscreen::readPixels(std::vector<unsigned char>& rgb) const {
    rgb.resize(static_cast<std::size_t>(width_) * height_ * 3);
    std::vector<unsigned char> raw(rgb.size());
    // Rows of three-byte pixels need not end on a multiple of four: at width 5 a row is 15 bytes,
    // which GL's default alignment would pad to 16, overrunning raw.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, raw.data());
    const std::size_t row = static_cast<std::size_t>(width_) * 3;
    // GL delivers the bottom row first. With height 3, output row 0 comes from raw row 2, row 1
    // from row 1 and row 2 from row 0.
    for (int y = 0; y < height_; ++y)
        std::copy_n(&raw[static_cast<std::size_t>(height_ - 1 - y) * row], row, &rgb[static_cast<std::size_t>(y) * row]);
}

void* EglOffscreen::glProc(const char* name) { return EglContext::glProc(name); }

bool writePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgb,
              std::string& error) {
    error.clear();
    // The sign tests come first because the casts below would turn a negative size into a huge
    // one. A 4 x 2 picture needs 24 bytes; surplus bytes are ignored.
    if (width <= 0 || height <= 0 || rgb.size() < static_cast<std::size_t>(width) * height * 3) {
        error = "the picture is smaller than its size";
        return false;
    }
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = static_cast<png_uint_32>(width);
    img.height = static_cast<png_uint_32>(height);
    img.format = PNG_FORMAT_RGB;
    // Encoded once, into a buffer that grows as it goes (asking the size first encodes twice).
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* memory = ::open_memstream(&buffer, &size);
    if (!memory) {
        error = std::strerror(errno);
        return false;
    }
    const bool encoded = png_image_write_to_stdio(&img, memory, 0, rgb.data(), 0, nullptr) != 0;
    // buffer and size are dependable only after the stream is flushed or closed, so the close
    // precedes the copy, and its failure counts as a failed encoding.
    const bool closed = std::fclose(memory) == 0;
    std::string bytes = encoded && closed ? std::string(buffer, size) : std::string();
    std::free(buffer);
    if (!encoded || !closed) {
        error = encoded ? "out of memory" : img.message;
        return false;
    }
    // Cleared so that an errno left over from earlier calls is not reported as the reason for this
    // failure.
    errno = 0;
    if (!posix::writeFileAtomically(path, bytes, posix::FileAccess{posix::creationMode(0666), std::nullopt, false})) {
        error = errno ? std::strerror(errno) : "cannot write the file";
        return false;
    }
    return true;
}

}  // namespace velmora::egl
