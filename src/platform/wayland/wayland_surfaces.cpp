// SPDX-License-Identifier: MIT
// The surfaces' roles (a layer surface on each output, a full-screen toplevel per output, or
// a window of our own) and their sizes in device pixels.
#include <EGL/egl.h>
#include <wayland-client.h>
#include <wayland-egl.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "fractional-scale-v1-client.h"
#include "platform/wayland/wayland_window_state.h"
#include "viewporter-client.h"
#include "wlr-layer-shell-unstable-v1-client.h"
#include "xdg-shell-client.h"

namespace velmora::wayland {

namespace {

constexpr const char* kAppId = "velmora3d";
// Larger than any output; a compositor that asks for more is clamped rather than trusted.
constexpr int kMaxSide = 16384;

void layerConfigure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial, std::uint32_t w, std::uint32_t h) {
    auto* v = static_cast<View*>(data);
    // The ack has to come before the commit that answers this configure; the buffer swap makes
    // that commit later.
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    v->owner->configure(*v, static_cast<int>(std::min<std::uint32_t>(w, kMaxSide)),
                        static_cast<int>(std::min<std::uint32_t>(h, kMaxSide)));
}
// Only marks the view: reap() destroys it after the dispatch, since this listener's data is the
// view itself.
void layerClosed(void* data, zwlr_layer_surface_v1*) {
    auto* v = static_cast<View*>(data);
    v->doomed = true;
    v->owner->viewsChanged = true;
}
constexpr zwlr_layer_surface_v1_listener layerListener{layerConfigure, layerClosed};

void surfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial) {
    auto* v = static_cast<View*>(data);
    xdg_surface_ack_configure(surface, serial);
    v->owner->configure(*v, v->toplevelWidth, v->toplevelHeight);
}
constexpr xdg_surface_listener surfaceListener{surfaceConfigure};

// Stores the size without applying it: the xdg_surface configure that ends the sequence does that,
// in surfaceConfigure(). A zero passes through the clamp and leaves the choice to configure().
void toplevelConfigure(void* data, xdg_toplevel*, std::int32_t w, std::int32_t h, wl_array*) {
    auto* v = static_cast<View*>(data);
    v->toplevelWidth = std::clamp(w, 0, kMaxSide);
    v->toplevelHeight = std::clamp(h, 0, kMaxSide);
}
void toplevelClose(void* data, xdg_toplevel*) { static_cast<View*>(data)->owner->closeRequested = true; }
// The null slots belong to events of later xdg-shell versions (configure_bounds, wm_capabilities).
// libwayland aborts on an event whose handler is null, so they must be filled before a version
// that sends them is bound.
constexpr xdg_toplevel_listener toplevelListener{toplevelConfigure, toplevelClose, nullptr, nullptr};

void preferredScale(void* data, wp_fractional_scale_v1*, std::uint32_t scale) {
    auto* v = static_cast<View*>(data);
    // The scale comes in 120ths: 180 means 1.5. The clamp keeps it between 0.25 (30) and 16
    // (1920).
    v->scale120 = static_cast<int>(std::clamp<std::uint32_t>(scale, 30, 120 * 16));
    // Before the first configure there is no logical size to scale; configure() then picks up the
    // stored value.
    if (v->logicalWidth > 0) v->owner->updateSize(*v);
}
constexpr wp_fractional_scale_v1_listener fractionalListener{preferredScale};

void surfaceEnter(void* data, wl_surface*, wl_output* output) {
    auto& entered = static_cast<View*>(data)->entered;
    if (output && !std::ranges::count(entered, output)) entered.push_back(output);
}
void surfaceLeave(void* data, wl_surface*, wl_output* output) { std::erase(static_cast<View*>(data)->entered, output); }
constexpr wl_surface_listener wlSurfaceListener{surfaceEnter, surfaceLeave};

}  // namespace

// Gives a new surface its role and asks for a configure. The view has no size and no EGL surface
// until that arrives, so liveViews() leaves it out at first. A null output makes a window of our
// own, or lets the compositor choose the output.
void WindowState::createView(Output* output) {
    Display& d = *display;
    const bool layered = d.layerShell && (mode == WindowMode::FullScreen || mode == WindowMode::Wallpaper);
    if (!layered && !d.wmBase) return;  // no shell that could show it
    auto v = std::make_unique<View>();
    v->owner = this;
    v->output = output;
    v->onOutput = output != nullptr;
    v->surface = wl_compositor_create_surface(d.compositor);
    // The listeners keep this raw pointer. The view is on the heap, so its address holds when the
    // unique_ptr moves into views and when that vector grows.
    wl_surface_add_listener(v->surface, &wlSurfaceListener, v.get());
    // Both are needed: one tells the scale, the other shows a buffer of that size at the logical
    // size. Without the pair, updateSize() uses the output's whole-number scale.
    if (d.fractionalScale && d.viewporter) {
        v->fractional = wp_fractional_scale_manager_v1_get_fractional_scale(d.fractionalScale, v->surface);
        wp_fractional_scale_v1_add_listener(v->fractional, &fractionalListener, v.get());
        v->viewport = wp_viewporter_get_viewport(d.viewporter, v->surface);
    }
    if (wl_region* opaque = wl_compositor_create_region(d.compositor)) {
        // The compositor clips the region to the surface, so this one setting holds through every
        // resize. Setting it copies it, hence the destroy right after.
        wl_region_add(opaque, 0, 0, INT32_MAX, INT32_MAX);
        wl_surface_set_opaque_region(v->surface, opaque);
        wl_region_destroy(opaque);
    }
    if (layered) {
        const bool overlay = mode == WindowMode::FullScreen;
        v->layer = zwlr_layer_shell_v1_get_layer_surface(
            d.layerShell, v->surface, output ? output->output : nullptr,
            overlay ? ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY : ZWLR_LAYER_SHELL_V1_LAYER_BOTTOM, kAppId);
        // A size of 0, 0 asks the compositor to choose, and the protocol allows that only with
        // opposite edges anchored.
        zwlr_layer_surface_v1_set_anchor(v->layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                       ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                       ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
        zwlr_layer_surface_v1_set_size(v->layer, 0, 0);
        // The whole output, panels' reserved space included.
        zwlr_layer_surface_v1_set_exclusive_zone(v->layer, -1);
        // Full screen takes the keyboard for itself; a wallpaper leaves it to the other windows.
        zwlr_layer_surface_v1_set_keyboard_interactivity(
            v->layer, overlay ? ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE
                              : ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
        zwlr_layer_surface_v1_add_listener(v->layer, &layerListener, v.get());
    } else {
        v->xdgSurface = xdg_wm_base_get_xdg_surface(d.wmBase, v->surface);
        xdg_surface_add_listener(v->xdgSurface, &surfaceListener, v.get());
        v->toplevel = xdg_surface_get_toplevel(v->xdgSurface);
        xdg_toplevel_add_listener(v->toplevel, &toplevelListener, v.get());
        xdg_toplevel_set_title(v->toplevel, title.c_str());
        xdg_toplevel_set_app_id(v->toplevel, kAppId);
        if (output) xdg_toplevel_set_fullscreen(v->toplevel, output->output);
    }
    // This commit carries no buffer: it asks for the first configure. Attaching a buffer before
    // that is a protocol error, so the EGL window waits for updateSize().
    wl_surface_commit(v->surface);
    views.push_back(std::move(v));
    viewsChanged = true;
}

// The order matters: the context leaves the view first, the EGL surface goes before its native
// window, the toplevel before its xdg_surface, and the wl_surface after everything built on it.
// The entry stays in views, emptied; the caller removes it.
void WindowState::destroyView(View& v) {
    if (current == &v) makeCurrent(nullptr);
    display->forgetSurface(v.surface);
    if (v.eglSurface != EGL_NO_SURFACE) eglDestroySurface(egl->display(), v.eglSurface);
    if (v.eglWindow) wl_egl_window_destroy(v.eglWindow);
    if (v.frameCallback) wl_callback_destroy(v.frameCallback);
    if (v.layer) zwlr_layer_surface_v1_destroy(v.layer);
    if (v.toplevel) xdg_toplevel_destroy(v.toplevel);
    if (v.xdgSurface) xdg_surface_destroy(v.xdgSurface);
    if (v.viewport) wp_viewport_destroy(v.viewport);
    if (v.fractional) wp_fractional_scale_v1_destroy(v.fractional);
    wl_surface_destroy(v.surface);
    v = View{};
}

void WindowState::configure(View& v, int width, int height) {
    // Zero leaves the size to us: the output's, or the window's own.
    if (width <= 0 || height <= 0) {
        width = v.output ? v.output->width() : nominalWidth;
        height = v.output ? v.output->height() : nominalHeight;
    }
    // An output that has not told its size yet gives zero here too, so the nominal size is the
    // last resort.
    if (width <= 0 || height <= 0) {
        width = nominalWidth;
        height = nominalHeight;
    }
    v.logicalWidth = width;
    v.logicalHeight = height;
    updateSize(v);
}

// Turns the logical size into device pixels and creates or resizes the EGL window to match. It
// runs on a configure, a new scale or an output change, and does nothing before the first
// configure.
void WindowState::updateSize(View& v) {
    if (v.doomed || v.logicalWidth <= 0) return;
    int pw, ph;
    if (v.viewport && v.scale120 > 0) {
        // Fractional scale: a buffer of the exact device size, shown at the logical size.
        if (v.bufferScale != 1) wl_surface_set_buffer_scale(v.surface, 1);
        v.bufferScale = 1;
        v.scale = v.scale120 / 120.0;
        // A logical 1280 x 720 with scale120 at 150 has a scale of 1.25 and gets a buffer of 1600
        // x 900.
        pw = static_cast<int>(std::lround(v.logicalWidth * v.scale));
        ph = static_cast<int>(std::lround(v.logicalHeight * v.scale));
        wp_viewport_set_destination(v.viewport, v.logicalWidth, v.logicalHeight);
    } else {
        // A surface without an output, or of a version that lacks the buffer scale request, stays
        // at 1.
        const int s = v.output && wl_surface_get_version(v.surface) >= WL_SURFACE_SET_BUFFER_SCALE_SINCE_VERSION
                          ? v.output->scale
                          : 1;
        if (s != v.bufferScale) wl_surface_set_buffer_scale(v.surface, s);
        v.bufferScale = s;
        v.scale = s;
        pw = v.logicalWidth * s;
        ph = v.logicalHeight * s;
    }
    pw = std::clamp(pw, 1, kMaxSide);
    ph = std::clamp(ph, 1, kMaxSide);
    if (pw == v.pixelWidth && ph == v.pixelHeight && v.eglSurface != EGL_NO_SURFACE) return;
    v.pixelWidth = pw;
    v.pixelHeight = ph;
    // The old picture no longer fits, so present() will paint the view black if the run does not
    // draw it.
    v.presented = false;
    viewsChanged = true;
    if (v.eglWindow) {
        wl_egl_window_resize(v.eglWindow, pw, ph, 0, 0);
        return;
    }
    v.eglWindow = wl_egl_window_create(v.surface, pw, ph);
    if (!v.eglWindow) return;
    v.eglSurface = createWindowSurface(egl->display(), egl->config(), v.eglWindow, nullptr);
    // After a failure both handles are empty: liveViews() skips the view, and the next
    // updateSize() tries again.
    if (v.eglSurface == EGL_NO_SURFACE) {
        wl_egl_window_destroy(v.eglWindow);
        v.eglWindow = nullptr;
        return;
    }
    // We pace on the compositor's frame callbacks ourselves: a blocking swap on a surface the
    // compositor hides would stop the loop, and with it input and signals.
    makeCurrent(&v);
    // The interval applies to the surface that is current, so each new one must be bound before it
    // is set.
    eglSwapInterval(egl->display(), 0);
    makeCurrent(nullptr);
    currentToPrimary();
}

// The first live view is the primary one. With no live view, whatever is current stays so.
void WindowState::currentToPrimary() {
    auto live = liveViews();
    if (!live.empty()) makeCurrent(live.front());
}

// Null, or a view with no EGL surface, binds the parking surface, so the context stays usable with
// no view to draw to.
void WindowState::makeCurrent(View* v) {
    EGLSurface s = v && v->eglSurface != EGL_NO_SURFACE ? v->eglSurface : parkEgl;
    if (v && v->eglSurface == EGL_NO_SURFACE) v = nullptr;
    // Only a view can be skipped as already current. A null current may also mean that mirror()
    // left two different surfaces bound, so parking always goes through.
    if (current == v && v) return;
    egl->makeCurrent(s);
    current = v;
}

// Keeps the order of views. The indexes of WaylandWindow::views() and beginView() both rest on it.
std::vector<View*> WindowState::liveViews() const {
    std::vector<View*> live;
    for (const auto& v : views)
        if (!v->doomed && v->eglSurface != EGL_NO_SURFACE) live.push_back(v.get());
    return live;
}

View* WindowState::viewOf(wl_surface* surface) const {
    if (!surface) return nullptr;
    for (const auto& v : views)
        if (v->surface == surface && !v->doomed) return v.get();
    return nullptr;
}

}  // namespace velmora::wayland
