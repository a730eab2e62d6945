// SPDX-License-Identifier: MIT
#pragma once
#include "scene/gl/gl_caps.h"

namespace velmora::gl {

// A multisampled colour buffer the 3D picture of a view is drawn into and then resolved into
// whatever framebuffer was bound before (a window's, a pbuffer, a recording's own framebuffer
// object), so every target gets smooth edges without a multisampled visual. It covers the
// drawable from its origin to the view's far corner, so that source and destination of the
// resolve are the same rectangle, as every version of the blit requires. No depth: the scene
// draws in painter's order.
class MultisampleBuffer {
public:
    explicit MultisampleBuffer(const GlEntryPoints& fn) : fn_(fn) {}
    // Binds the buffer for drawing the part (x, y, width, height) of the drawable; false (the
    // previous framebuffer still bound) where the driver cannot make it. newFrame marks a
    // frame's first view: the buffer then shrinks to what the last frame's views needed.
    bool begin(int samples, int x, int y, int width, int height, bool newFrame);
    // Copies the part back into the framebuffer bound before begin and binds that again;
    // false if the driver refused, and the buffer is then never used again.
    bool resolve(int x, int y, int width, int height);
    // Whether the driver refused the buffer or its resolve.
    bool broken() const { return broken_; }
    void destroy();

private:
    bool allocate(int samples, int width, int height);
    void restore() const;  // binds the framebuffers bound at begin again

    const GlEntryPoints& fn_;
    unsigned framebuffer_ = 0, colour_ = 0;
    int width_ = 0, height_ = 0, samples_ = 0;
    int neededWidth_ = 0, neededHeight_ = 0;  // the largest extent the frame's views asked for
    int previousDraw_ = 0, previousRead_ = 0;  // the framebuffers bound at begin
    bool checked_ = false;  // a resolve into this storage has been seen to work
    bool broken_ = false;
};

}  // namespace velmora::gl
