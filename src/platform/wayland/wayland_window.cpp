// SPDX-License-Identifier: MIT
#include "platform/wayland/wayland_window.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <wayland-client.h>
#include <wayland-egl.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>

#include "fractional-scale-v1-client.h"
#include "platform/wayland/wayland_display.h"
#include "viewporter-client.h"
#include "wlr-layer-shell-unstable-v1-client.h"
#include "xdg-shell-client.h"

namespace velmora::wayland {

namespace {

// The longest wait for the compositor's frame callbacks before the next frame: a hidden
// surface gets none, and the loop must stay responsive to input and signals.
constexpr int kFrameWaitMs = 100;
constexpr const char* kAppId = "velmora3d";

enum class Mode { None, Window, FullScreen, Wallpaper };

double secondsNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

struct WaylandWindow::Impl {
    // One surface of ours: on an output, or the window of our own (output nullptr).
    struct View {
        Impl* owner = nullptr;
        Output* output = nullptr;
        bool onOutput = false;
        wl_surface* surface = nullptr;
        zwlr_layer_surface_v1* layer = nullptr;
        xdg_surface* xdgSurface = nullptr;
        xdg_toplevel* toplevel = nullptr;
        wp_fractional_scale_v1* fractional = nullptr;
        wp_viewport* viewport = nullptr;
        wl_egl_window* eglWindow = nullptr;
        EGLSurface eglSurface = EGL_NO_SURFACE;
        wl_callback* frameCallback = nullptr;
        int logicalWidth = 0, logicalHeight = 0;
        int toplevelWidth = 0, toplevelHeight = 0;  // the last toplevel configure, applied with its surface's
        int scale120 = 0;                            // fractional scale in 120ths; 0 until told
        int bufferScale = 1;
        double scale = 1;
        int pixelWidth = 0, pixelHeight = 0;
        bool presented = false;  // has shown a buffer at its current size
        bool drawn = false;      // drawn since the last swap
        bool mirrored = false;   // given a copy of another view's frame since the last swap
        bool doomed = false;     // closed by the compositor or its output went: removed at the next turn
    };

    std::unique_ptr<Display> display;
    EGLDisplay egl = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    EGLContext context = EGL_NO_CONTEXT;
    PFNEGLCREATEPLATFORMWINDOWSURFACEEXTPROC createWindowSurface = nullptr;
    using BlitFramebuffer = void (*)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum);
    BlitFramebuffer blitFramebuffer = nullptr;
    // A role-less surface that is never shown: the context stays current on it while no view is.
    wl_surface* parkSurface = nullptr;
    wl_egl_window* parkWindow = nullptr;
    EGLSurface parkEgl = EGL_NO_SURFACE;

    std::vector<std::unique_ptr<View>> views;
    View* current = nullptr;
    bool anyBegun = false;
    Mode mode = Mode::None;
    int nominalWidth = 0, nominalHeight = 0;
    std::string title;
    int swapInterval = 0;
    bool viewsChanged = false;
    bool closeRequested = false;
    bool lost = false;
    // The pointer as our surfaces see it, counted from where it first entered one of them, so
    // that its arrival on a newly shown surface is not taken for a move.
    bool pointerKnown = false;
    double originX = 0, originY = 0;
    std::pair<int, int> lastCursor{0, 0};

    ~Impl();
    bool initEgl(std::string& error);
    void createView(Output* output);
    void destroyView(View& v);
    void reap();
    void configure(View& v, int width, int height);
    void updateSize(View& v);
    void makeCurrent(View* v);
    // A run that does not pick a view draws into the current surface: the first output's.
    void currentToPrimary();
    std::vector<View*> liveViews() const;
    View* viewOf(wl_surface* surface) const;
    void outputChanged(Output& o);
    void outputRemoved(Output& o);
    void pointerEntered();
    void waitForFrames();
    void cover(View& v);
    bool mirror(View& from, View& to);

    static void layerConfigure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial, std::uint32_t w,
                               std::uint32_t h) {
        auto* v = static_cast<View*>(data);
        zwlr_layer_surface_v1_ack_configure(layer, serial);
        v->owner->configure(*v, static_cast<int>(std::min<std::uint32_t>(w, 16384)),
                            static_cast<int>(std::min<std::uint32_t>(h, 16384)));
    }
    static void layerClosed(void* data, zwlr_layer_surface_v1*) {
        auto* v = static_cast<View*>(data);
        v->doomed = true;
        v->owner->viewsChanged = true;
    }
    static constexpr zwlr_layer_surface_v1_listener layerListener{layerConfigure, layerClosed};

    static void surfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial) {
        auto* v = static_cast<View*>(data);
        xdg_surface_ack_configure(surface, serial);
        v->owner->configure(*v, v->toplevelWidth, v->toplevelHeight);
    }
    static constexpr xdg_surface_listener surfaceListener{surfaceConfigure};

    static void toplevelConfigure(void* data, xdg_toplevel*, std::int32_t w, std::int32_t h, wl_array*) {
        auto* v = static_cast<View*>(data);
        v->toplevelWidth = std::clamp(w, 0, 16384);
        v->toplevelHeight = std::clamp(h, 0, 16384);
    }
    static void toplevelClose(void* data, xdg_toplevel*) { static_cast<View*>(data)->owner->closeRequested = true; }
    static constexpr xdg_toplevel_listener toplevelListener{toplevelConfigure, toplevelClose, nullptr, nullptr};

    static void preferredScale(void* data, wp_fractional_scale_v1*, std::uint32_t scale) {
        auto* v = static_cast<View*>(data);
        v->scale120 = static_cast<int>(std::clamp<std::uint32_t>(scale, 30, 120 * 16));
        if (v->logicalWidth > 0) v->owner->updateSize(*v);
    }
    static constexpr wp_fractional_scale_v1_listener fractionalListener{preferredScale};

    static void frameDone(void* data, wl_callback* cb, std::uint32_t) {
        auto* v = static_cast<View*>(data);
        wl_callback_destroy(cb);
        v->frameCallback = nullptr;
    }
    static constexpr wl_callback_listener frameListener{frameDone};
};

WaylandWindow::Impl::~Impl() {
    for (auto& v : views) destroyView(*v);
    views.clear();
    if (egl != EGL_NO_DISPLAY) {
        eglMakeCurrent(egl, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (parkEgl != EGL_NO_SURFACE) eglDestroySurface(egl, parkEgl);
        if (context != EGL_NO_CONTEXT) eglDestroyContext(egl, context);
        eglTerminate(egl);
    }
    if (parkWindow) wl_egl_window_destroy(parkWindow);
    if (parkSurface) wl_surface_destroy(parkSurface);
}

bool WaylandWindow::Impl::initEgl(std::string& error) {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    createWindowSurface = reinterpret_cast<PFNEGLCREATEPLATFORMWINDOWSURFACEEXTPROC>(
        eglGetProcAddress("eglCreatePlatformWindowSurfaceEXT"));
    if (getPlatformDisplay) egl = getPlatformDisplay(EGL_PLATFORM_WAYLAND_KHR, display->display, nullptr);
    if (egl == EGL_NO_DISPLAY || !createWindowSurface) {
        error = "no EGL for Wayland (is Mesa's EGL installed?)";
        return false;
    }
    if (!eglInitialize(egl, nullptr, nullptr)) {
        egl = EGL_NO_DISPLAY;
        error = "eglInitialize failed on the Wayland display";
        return false;
    }
    eglBindAPI(EGL_OPENGL_API);
    const EGLint attrs[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_RED_SIZE, 8,
                            EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_DEPTH_SIZE, 24, EGL_NONE};
    EGLConfig configs[64];
    EGLint n = 0;
    if (!eglChooseConfig(egl, attrs, configs, 64, &n) || n < 1) {
        error = "no EGL config for an OpenGL window on Wayland";
        return false;
    }
    // Eight bits a channel without alpha first: the show's alpha must not let the desktop
    // through, and deeper formats cost the software rasteriser and the compositor dearly.
    auto rank = [&](EGLConfig c) {
        EGLint r = 0, g = 0, b = 0, a = 0;
        eglGetConfigAttrib(egl, c, EGL_RED_SIZE, &r);
        eglGetConfigAttrib(egl, c, EGL_GREEN_SIZE, &g);
        eglGetConfigAttrib(egl, c, EGL_BLUE_SIZE, &b);
        eglGetConfigAttrib(egl, c, EGL_ALPHA_SIZE, &a);
        const bool eight = r == 8 && g == 8 && b == 8;
        return (eight ? 0 : 2) + (a == 0 ? 0 : 1);
    };
    config = *std::min_element(configs, configs + n, [&](EGLConfig x, EGLConfig y) { return rank(x) < rank(y); });
    const EGLint ctxAttrs[] = {EGL_CONTEXT_MAJOR_VERSION, 2, EGL_CONTEXT_MINOR_VERSION, 1, EGL_NONE};
    context = eglCreateContext(egl, config, EGL_NO_CONTEXT, ctxAttrs);
    parkSurface = wl_compositor_create_surface(display->compositor);
    parkWindow = wl_egl_window_create(parkSurface, 16, 16);
    if (parkWindow) parkEgl = createWindowSurface(egl, config, parkWindow, nullptr);
    if (context == EGL_NO_CONTEXT || parkEgl == EGL_NO_SURFACE || !eglMakeCurrent(egl, parkEgl, parkEgl, context)) {
        error = "cannot create an OpenGL context on Wayland";
        return false;
    }
    blitFramebuffer = reinterpret_cast<BlitFramebuffer>(eglGetProcAddress("glBlitFramebuffer"));
    return true;
}

void WaylandWindow::Impl::createView(Output* output) {
    Display& d = *display;
    const bool layered = d.layerShell && (mode == Mode::FullScreen || mode == Mode::Wallpaper);
    if (!layered && !d.wmBase) return;  // no shell that could show it
    auto v = std::make_unique<View>();
    v->owner = this;
    v->output = output;
    v->onOutput = output != nullptr;
    v->surface = wl_compositor_create_surface(d.compositor);
    if (d.fractionalScale && d.viewporter) {
        v->fractional = wp_fractional_scale_manager_v1_get_fractional_scale(d.fractionalScale, v->surface);
        wp_fractional_scale_v1_add_listener(v->fractional, &fractionalListener, v.get());
        v->viewport = wp_viewporter_get_viewport(d.viewporter, v->surface);
    }
    if (wl_region* opaque = wl_compositor_create_region(d.compositor)) {
        wl_region_add(opaque, 0, 0, INT32_MAX, INT32_MAX);
        wl_surface_set_opaque_region(v->surface, opaque);
        wl_region_destroy(opaque);
    }
    if (layered) {
        const bool overlay = mode == Mode::FullScreen;
        v->layer = zwlr_layer_shell_v1_get_layer_surface(
            d.layerShell, v->surface, output ? output->output : nullptr,
            overlay ? ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY : ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND, kAppId);
        zwlr_layer_surface_v1_set_anchor(v->layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                       ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                       ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
        zwlr_layer_surface_v1_set_size(v->layer, 0, 0);
        // The whole output, panels' reserved space included.
        zwlr_layer_surface_v1_set_exclusive_zone(v->layer, -1);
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
    wl_surface_commit(v->surface);
    views.push_back(std::move(v));
    viewsChanged = true;
}

void WaylandWindow::Impl::destroyView(View& v) {
    if (current == &v) makeCurrent(nullptr);
    display->forgetSurface(v.surface);
    if (v.eglSurface != EGL_NO_SURFACE) eglDestroySurface(egl, v.eglSurface);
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

void WaylandWindow::Impl::reap() {
    for (auto it = views.begin(); it != views.end();) {
        if ((*it)->doomed) {
            destroyView(**it);
            it = views.erase(it);
            viewsChanged = true;
        } else {
            ++it;
        }
    }
    currentToPrimary();
}

void WaylandWindow::Impl::configure(View& v, int width, int height) {
    // Zero leaves the size to us: the output's, or the window's own.
    if (width <= 0 || height <= 0) {
        width = v.output ? v.output->width() : nominalWidth;
        height = v.output ? v.output->height() : nominalHeight;
    }
    if (width <= 0 || height <= 0) {
        width = nominalWidth;
        height = nominalHeight;
    }
    v.logicalWidth = width;
    v.logicalHeight = height;
    updateSize(v);
}

void WaylandWindow::Impl::updateSize(View& v) {
    if (v.doomed || v.logicalWidth <= 0) return;
    int pw, ph;
    if (v.viewport && v.scale120 > 0) {
        // Fractional scale: a buffer of the exact device size, shown at the logical size.
        if (v.bufferScale != 1) wl_surface_set_buffer_scale(v.surface, 1);
        v.bufferScale = 1;
        v.scale = v.scale120 / 120.0;
        pw = static_cast<int>(std::lround(v.logicalWidth * v.scale));
        ph = static_cast<int>(std::lround(v.logicalHeight * v.scale));
        wp_viewport_set_destination(v.viewport, v.logicalWidth, v.logicalHeight);
    } else {
        const int s = v.output && wl_surface_get_version(v.surface) >= WL_SURFACE_SET_BUFFER_SCALE_SINCE_VERSION
                          ? v.output->scale
                          : 1;
        if (s != v.bufferScale) wl_surface_set_buffer_scale(v.surface, s);
        v.bufferScale = s;
        v.scale = s;
        pw = v.logicalWidth * s;
        ph = v.logicalHeight * s;
    }
    pw = std::clamp(pw, 1, 16384);
    ph = std::clamp(ph, 1, 16384);
    if (pw == v.pixelWidth && ph == v.pixelHeight && v.eglSurface != EGL_NO_SURFACE) return;
    v.pixelWidth = pw;
    v.pixelHeight = ph;
    v.presented = false;
    viewsChanged = true;
    if (v.eglWindow) {
        wl_egl_window_resize(v.eglWindow, pw, ph, 0, 0);
        return;
    }
    v.eglWindow = wl_egl_window_create(v.surface, pw, ph);
    if (!v.eglWindow) return;
    v.eglSurface = createWindowSurface(egl, config, v.eglWindow, nullptr);
    if (v.eglSurface == EGL_NO_SURFACE) {
        wl_egl_window_destroy(v.eglWindow);
        v.eglWindow = nullptr;
        return;
    }
    // We pace on the compositor's frame callbacks ourselves: a blocking swap on a surface the
    // compositor hides would stop the loop, and with it input and signals.
    makeCurrent(&v);
    eglSwapInterval(egl, 0);
    makeCurrent(nullptr);
    currentToPrimary();
}

void WaylandWindow::Impl::currentToPrimary() {
    auto live = liveViews();
    if (!live.empty()) makeCurrent(live.front());
}

void WaylandWindow::Impl::makeCurrent(View* v) {
    EGLSurface s = v && v->eglSurface != EGL_NO_SURFACE ? v->eglSurface : parkEgl;
    if (v && v->eglSurface == EGL_NO_SURFACE) v = nullptr;
    if (current == v && v) return;
    eglMakeCurrent(egl, s, s, context);
    current = v;
}

std::vector<WaylandWindow::Impl::View*> WaylandWindow::Impl::liveViews() const {
    std::vector<View*> live;
    for (const auto& v : views)
        if (!v->doomed && v->eglSurface != EGL_NO_SURFACE) live.push_back(v.get());
    return live;
}

WaylandWindow::Impl::View* WaylandWindow::Impl::viewOf(wl_surface* surface) const {
    if (!surface) return nullptr;
    for (const auto& v : views)
        if (v->surface == surface && !v->doomed) return v.get();
    return nullptr;
}

void WaylandWindow::Impl::outputChanged(Output& o) {
    if (mode != Mode::FullScreen && mode != Mode::Wallpaper) return;
    bool has = false;
    for (auto& v : views)
        if (v->output == &o && !v->doomed) {
            has = true;
            // A new scale or mode; a layer surface also gets a new configure.
            updateSize(*v);
        }
    if (!has) createView(&o);
}

void WaylandWindow::Impl::outputRemoved(Output& o) {
    for (auto& v : views)
        if (v->output == &o) {
            v->output = nullptr;
            v->doomed = true;
            viewsChanged = true;
        }
}

void WaylandWindow::Impl::pointerEntered() {
    if (pointerKnown) return;
    View* v = viewOf(display->pointerSurface());
    if (!v) return;
    pointerKnown = true;
    originX = (v->output ? v->output->x : 0) + display->pointerX();
    originY = (v->output ? v->output->y : 0) + display->pointerY();
}

void WaylandWindow::Impl::waitForFrames() {
    const double deadline = secondsNow() + kFrameWaitMs / 1000.0;
    for (;;) {
        bool waiting = false;
        for (const auto& v : views)
            if (v->frameCallback && !v->doomed) waiting = true;
        const double left = deadline - secondsNow();
        if (!waiting || left <= 0) return;
        if (!display->dispatch(std::max(1, static_cast<int>(left * 1000)))) {
            lost = true;
            return;
        }
    }
}

void WaylandWindow::Impl::cover(View& v) {
    // A view the run did not draw shows black rather than the desktop.
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT | GL_VIEWPORT_BIT);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glViewport(0, 0, v.pixelWidth, v.pixelHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glPopAttrib();
}

bool WaylandWindow::Impl::mirror(View& from, View& to) {
    if (!blitFramebuffer || !eglMakeCurrent(egl, to.eglSurface, from.eglSurface, context)) return false;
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

WaylandWindow::WaylandWindow() : impl_(std::make_unique<Impl>()) {}

WaylandWindow::~WaylandWindow() = default;

std::unique_ptr<WaylandWindow> WaylandWindow::open(const char* displayName, int width, int height,
                                                   const std::string& title, std::string& error) {
    auto display = Display::connect(displayName, error);
    if (!display) return nullptr;
    std::unique_ptr<WaylandWindow> w(new WaylandWindow());
    Impl& m = *w->impl_;
    m.display = std::move(display);
    m.nominalWidth = width;
    m.nominalHeight = height;
    m.title = title;
    if (!m.initEgl(error)) return nullptr;
    m.display->outputChanged = [&m](Output& o) { m.outputChanged(o); };
    m.display->outputRemoved = [&m](Output& o) { m.outputRemoved(o); };
    m.display->pointerEntered = [&m] { m.pointerEntered(); };
    return w;
}

void WaylandWindow::makeFullScreenTopMost() {
    Impl& m = *impl_;
    if (m.mode != Mode::None) return;
    m.mode = Mode::FullScreen;
    for (const auto& o : m.display->outputs())
        if (o->ready) m.createView(o.get());
    // The sizes arrive with the surfaces' first configure.
    if (!m.display->roundtrip()) m.lost = true;
    m.reap();
}

bool WaylandWindow::makeWallpaper() {
    Impl& m = *impl_;
    if (!m.display->layerShell || m.mode != Mode::None) return false;
    m.mode = Mode::Wallpaper;
    for (const auto& o : m.display->outputs())
        if (o->ready) m.createView(o.get());
    if (!m.display->roundtrip()) m.lost = true;
    m.reap();
    return true;
}

void WaylandWindow::show() {
    Impl& m = *impl_;
    if (m.mode != Mode::None) return;  // the outputs' surfaces appear with their first frame
    m.mode = Mode::Window;
    m.createView(nullptr);
    if (!m.display->roundtrip()) m.lost = true;
    m.reap();
}

void WaylandWindow::hideCursor(bool hide) { impl_->display->setCursorHidden(hide); }

std::pair<int, int> WaylandWindow::cursorPos() {
    Impl& m = *impl_;
    Impl::View* v = m.viewOf(m.display->pointerSurface());
    if (v && m.pointerKnown) {
        const double x = (v->output ? v->output->x : 0) + m.display->pointerX() - m.originX;
        const double y = (v->output ? v->output->y : 0) + m.display->pointerY() - m.originY;
        m.lastCursor = {static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y))};
    }
    return m.lastCursor;
}

bool WaylandWindow::pumpEvents(const WindowEvents& ev) {
    Impl& m = *impl_;
    if (m.lost || !m.display->dispatch(0)) {
        m.lost = true;
        return false;
    }
    m.reap();
    if (m.display->takeKeyCharacter() && ev.keyWithCharacter) ev.keyWithCharacter();
    if (m.display->takePointerMoved() && ev.mouseMoved) ev.mouseMoved();
    if (m.closeRequested && ev.closeRequested) ev.closeRequested();
    m.closeRequested = false;
    if (m.viewsChanged) {
        // A new or resized surface has no picture until the next frame is drawn.
        m.viewsChanged = false;
        if (ev.resized) ev.resized(width(), height());
        if (ev.exposed) ev.exposed();
    }
    return true;
}

void WaylandWindow::swapBuffers() {
    Impl& m = *impl_;
    if (m.lost) return;
    // Throttle on the previous frame's callbacks, so drawing this frame overlapped the
    // compositor showing the last one.
    if (m.swapInterval > 0) m.waitForFrames();
    m.reap();
    // A run that draws one view draws into the current surface; the other outputs then show a
    // copy of that frame rather than nothing.
    Impl::View* source = nullptr;
    if (!m.anyBegun && m.current) {
        m.current->drawn = true;
        source = m.current;
    }
    m.anyBegun = false;
    auto live = m.liveViews();
    if (source)
        for (Impl::View* v : live)
            if (!v->drawn) v->mirrored = m.mirror(*source, *v);
    for (Impl::View* v : live) {
        const bool fresh = v->drawn || v->mirrored;
        if (!fresh && v->presented) continue;
        m.makeCurrent(v);
        if (!fresh) m.cover(*v);
        if (m.swapInterval > 0 && fresh && !v->frameCallback) {
            v->frameCallback = wl_surface_frame(v->surface);
            wl_callback_add_listener(v->frameCallback, &Impl::frameListener, v);
        }
        eglSwapBuffers(m.egl, v->eglSurface);
        v->presented = true;
        v->drawn = false;
        v->mirrored = false;
    }
    m.currentToPrimary();
}

void WaylandWindow::setSwapInterval(int interval) { impl_->swapInterval = std::max(0, interval); }

bool WaylandWindow::closed() const { return impl_->lost; }

int WaylandWindow::width() const {
    auto live = impl_->liveViews();
    return live.empty() ? impl_->nominalWidth : live.front()->pixelWidth;
}

int WaylandWindow::height() const {
    auto live = impl_->liveViews();
    return live.empty() ? impl_->nominalHeight : live.front()->pixelHeight;
}

std::vector<ViewRect> WaylandWindow::views() const {
    std::vector<ViewRect> out;
    for (Impl::View* v : impl_->liveViews())
        out.push_back(ViewRect{0, 0, v->pixelWidth, v->pixelHeight, v->scale, out.empty()});
    if (out.empty()) out.push_back(ViewRect{0, 0, width(), height()});
    return out;
}

void WaylandWindow::beginView(std::size_t index) {
    Impl& m = *impl_;
    auto live = m.liveViews();
    m.anyBegun = true;
    if (index >= live.size()) {
        m.makeCurrent(nullptr);
        return;
    }
    m.makeCurrent(live[index]);
    live[index]->drawn = true;
}

double WaylandWindow::refreshRate() const {
    const Impl& m = *impl_;
    for (Impl::View* v : m.liveViews())
        if (v->output && v->output->refreshMilliHz > 0) return v->output->refreshMilliHz / 1000.0;
    for (const auto& o : m.display->outputs())
        if (o->refreshMilliHz > 0) return o->refreshMilliHz / 1000.0;
    return 0;
}

void* WaylandWindow::glProcAddress(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

}  // namespace velmora::wayland
