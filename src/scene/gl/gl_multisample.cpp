// SPDX-License-Identifier: MIT
#include "scene/gl/gl_multisample.h"

#include <algorithm>

#include "scene/gl/gl_common.h"

namespace velmora::gl {

bool MultisampleBuffer::allocate(int samples, int width, int height) {
    const GlFramebufferEntryPoints& f = fn_.framebuffer;
    if (!framebuffer_) f.genFramebuffers(1, &framebuffer_);
    if (!colour_) f.genRenderbuffers(1, &colour_);
    // The blit needs the destination's format; a window without alpha has none to keep.
    GLint alphaBits = 0;
    glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
    f.bindRenderbuffer(GL_RENDERBUFFER, colour_);
    f.renderbufferStorageMultisample(GL_RENDERBUFFER, samples, alphaBits > 0 ? GL_RGBA8 : GL_RGB8, width, height);
    f.bindRenderbuffer(GL_RENDERBUFFER, 0);
    f.bindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    f.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    const bool complete = f.checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    restore();
    width_ = width;
    height_ = height;
    samples_ = samples;
    checked_ = false;
    return complete;
}

bool MultisampleBuffer::begin(int samples, int x, int y, int width, int height, bool newFrame) {
    if (broken_ || samples < 2 || !fn_.framebuffers() || width <= 0 || height <= 0) return false;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw_);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead_);
    int wantWidth = width_, wantHeight = height_;
    // At a frame's first view the buffer takes the size the last frame's views needed, so it
    // shrinks after the window did, and views of several sizes share one buffer.
    if (newFrame) {
        if (neededWidth_ > 0) {
            wantWidth = neededWidth_;
            wantHeight = neededHeight_;
        }
        neededWidth_ = neededHeight_ = 0;
    }
    neededWidth_ = std::max(neededWidth_, x + width);
    neededHeight_ = std::max(neededHeight_, y + height);
    wantWidth = std::max(wantWidth, x + width);
    wantHeight = std::max(wantHeight, y + height);
    if ((wantWidth != width_ || wantHeight != height_ || samples != samples_) &&
        !allocate(samples, wantWidth, wantHeight)) {
        destroy();
        broken_ = true;
        return false;
    }
    fn_.framebuffer.bindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    return true;
}

bool MultisampleBuffer::resolve(int x, int y, int width, int height) {
    const GlFramebufferEntryPoints& f = fn_.framebuffer;
    // A failed blit says so only through the error state, read after each new storage's first
    // resolve; older errors are not ours to report.
    if (!checked_)
        while (glGetError() != GL_NO_ERROR) {
        }
    f.bindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    f.bindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousDraw_));
    f.blitFramebuffer(x, y, x + width, y + height, x, y, x + width, y + height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    restore();
    if (!checked_) {
        if (glGetError() != GL_NO_ERROR) {
            destroy();
            broken_ = true;
            return false;
        }
        checked_ = true;
    }
    return true;
}

void MultisampleBuffer::restore() const {
    fn_.framebuffer.bindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousDraw_));
    fn_.framebuffer.bindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead_));
}

void MultisampleBuffer::destroy() {
    if (framebuffer_) fn_.framebuffer.deleteFramebuffers(1, &framebuffer_);
    if (colour_) fn_.framebuffer.deleteRenderbuffers(1, &colour_);
    framebuffer_ = colour_ = 0;
    width_ = height_ = samples_ = 0;
    neededWidth_ = neededHeight_ = 0;
    checked_ = false;
}

}  // namespace velmora::gl
