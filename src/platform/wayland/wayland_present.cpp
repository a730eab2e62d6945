// SPDX-License-Identifier: MIT
// Presenting a frame: paced on the compositor's frame callbacks, copied to the outputs the run
// did not draw, and black on a surface that has nothing yet.
#include <EGL/egl.h>
#include <GL/gl.h>
#include <wayland-client.h>

#include <algorithm>
#include <chrono>

#include "platform/wayland/wayland_window_state.h"

namespace velmora::wayland {

namespace {

// The longest wait at a swap for the frame callbacks of the other surfaces, when one of them
// has had its callback (the run draws nothing while all of them wait; see visible()).
constexpr int kFrameWaitMs = 100;

double secondsNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void frameDone(void* data, wl_callback* cb, std::uint32_t) {
    auto* v = static_cast<View*>(data);
    wl_callback_destroy(cb);
    v->frameCallback = nullptr;
}
constexpr wl_callback_listener frameListener{frameDone};

}  // namespace

void WindowState::waitForFrames() {
    const double deadline = secondsNow() + kFrameWaitMs / 1000.0;
    for (;;) {
        bool waiting = false;
        // A surface whose outputs are all off may never be asked for a frame.
        for (const auto& v : views)
            if (v->frameCallback && !v->doomed && !dark(*v)) waiting = true;
        const double left = deadline - secondsNow();
        if (!waiting || left <= 0) return;
        if (!display->dispatch(std::max(1, static_cast<int>(left * 1000)))) {
            lost = true;
            return;
        }
    }
}

void WindowState::cover(View& v) {
    // A view the run did not draw shows black rather than the desktop.
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT | GL_VIEWPORT_BIT);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glViewport(0, 0, v.pixelWidth, v.pixelHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glPopAttrib();
}

bool WindowState::mirror(View& from, View& to) {
    if (!blitFramebuffer || !egl->makeCurrent(to.eglSurface, from.eglSurface)) return false;
    current = nullptr;  // draw and read surfaces differ until the next makeCurrent
    // The whole frame, scaled to fit and centred, so the globe stays in the middle.
    const double k = std::min(static_cast<double>(to.pixelWidth) / from.pixelWidth,
                              static_cast<double>(to.pixelHeight) / from.pixelHeight);
    const int w = static_cast<int>(from.pixelWidth * k), h = static_cast<int>(from.pixelHeight * k);
    const int x = (to.pixelWidth - w) / 2, y = (to.pixelHeight - h) / 2;
    cover(to);
    glPushAttrib(GL_SCISSOR_BIT);
    glDisable(GL_SCISSOR_TEST);
    blitFramebuffer(0, 0, from.pixelWidth, from.pixelHeight, x, y, x + w, y + h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glPopAttrib();
    return true;
}

void WindowState::present() {
    if (lost) return;
    // Throttle on the previous frame's callbacks, so drawing this frame overlapped the
    // compositor showing the last one.
    if (swapInterval > 0) waitForFrames();
    reap();
    // A run that draws one view draws into the current surface; the other outputs then show a
    // copy of that frame rather than nothing.
    View* source = nullptr;
    if (!anyBegun && current) {
        current->drawn = true;
        source = current;
    }
    anyBegun = false;
    auto live = liveViews();
    if (source)
        for (View* v : live)
            if (!v->drawn) v->mirrored = mirror(*source, *v);
    for (View* v : live) {
        const bool fresh = v->drawn || v->mirrored;
        if (!fresh && v->presented) continue;
        makeCurrent(v);
        if (!fresh) cover(*v);
        if (swapInterval > 0 && fresh && !v->frameCallback) {
            v->frameCallback = wl_surface_frame(v->surface);
            wl_callback_add_listener(v->frameCallback, &frameListener, v);
        }
        // The show blends into the buffer's alpha; a compositor would let the desktop through
        // there: every pixel leaves opaque.
        glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glPopAttrib();
        eglSwapBuffers(egl->display(), v->eglSurface);
        v->presented = true;
        v->drawn = false;
        v->mirrored = false;
    }
    currentToPrimary();
}

}  // namespace velmora::wayland
