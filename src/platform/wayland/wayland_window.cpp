// SPDX-License-Identifier: MIT
#include "platform/wayland/wayland_window.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <wayland-client.h>
#include <wayland-egl.h>

#include "platform/wayland/wayland_window_state.h"

namespace velmora::wayland {

// Views go first, because destroyView() may still need the context and the parking surface. The
// context goes before the native window under that surface. The display is a member, so it
// outlives this body.
WindowState::~WindowState() {
    for (auto& v : views) destroyView(*v);
    views.clear();
    if (egl) {
        egl->makeCurrent(EGL_NO_SURFACE);
        if (parkEgl != EGL_NO_SURFACE) eglDestroySurface(egl->display(), parkEgl);
        egl.reset();
    }
    if (parkWindow) wl_egl_window_destroy(parkWindow);
    if (parkSurface) wl_surface_destroy(parkSurface);
}

bool WindowState::initEgl(std::string& error) {
    static constexpr egl::EglMessages kMessages{"no EGL for Wayland (is Mesa's EGL installed?)",
                                                "eglInitialize failed on the Wayland display",
                                                "no EGL config for an OpenGL window on Wayland"};
    const char* const contextFailed = "cannot create an OpenGL context on Wayland";
    // Looked up before anything else, since the parking surface and every view's surface are made
    // through it.
    createWindowSurface = reinterpret_cast<PFNEGLCREATEPLATFORMWINDOWSURFACEEXTPROC>(
        eglGetProcAddress("eglCreatePlatformWindowSurfaceEXT"));
    if (!createWindowSurface) {
        error = kMessages.noDisplay;
        return false;
    }
    egl = egl::EglContext::open(EGL_PLATFORM_WAYLAND_KHR, display->display, EGL_WINDOW_BIT,
                                egl::ConfigChoice::EightBitAlpha, kMessages, contextFailed, error);
    if (!egl) return false;
    // A surface with no role is never shown. It gives the context something to be current on
    // before the first view exists and whenever none is left.
    parkSurface = wl_compositor_create_surface(display->compositor);
    parkWindow = wl_egl_window_create(parkSurface, 16, 16);
    if (parkWindow) parkEgl = createWindowSurface(egl->display(), egl->config(), parkWindow, nullptr);
    if (parkEgl == EGL_NO_SURFACE || !egl->makeCurrent(parkEgl)) {
        error = contextFailed;
        return false;
    }
    // If this is null, mirror() returns false and outputs the run did not draw get black instead
    // of a copy.
    blitFramebuffer = reinterpret_cast<BlitFramebuffer>(eglGetProcAddress("glBlitFramebuffer"));
    return true;
}

void WindowState::coverOutputs() {
    for (const auto& o : display->outputs())
        if (o->ready) createView(o.get());
    // The sizes arrive with the surfaces' first configure.
    if (!display->roundtrip()) lost = true;
    // Drops views closed during the roundtrip and makes the first live one current.
    reap();
}

WaylandWindow::WaylandWindow() : impl_(std::make_unique<WindowState>()) {}

WaylandWindow::~WaylandWindow() = default;

std::unique_ptr<WaylandWindow> WaylandWindow::open(const char* displayName, int width, int height,
                                                   const std::string& title, std::string& error) {
    auto display = Display::connect(displayName, error);
    if (!display) return nullptr;
    std::unique_ptr<WaylandWindow> w(new WaylandWindow());
    WindowState& m = *w->impl_;
    m.display = std::move(display);
    m.nominalWidth = width;
    m.nominalHeight = height;
    m.title = title;
    if (!m.initEgl(error)) return nullptr;
    // The callbacks hold a reference to the state, not to the window. The state sits on the heap
    // behind impl_, so it stays put when the returned pointer is moved.
    m.display->outputChanged = [&m](Output& o) { m.outputChanged(o); };
    m.display->outputRemoved = [&m](Output& o) { m.outputRemoved(o); };
    m.display->outputPowerChanged = [&m](Output& o) { m.outputPowerChanged(o); };
    m.display->pointerEntered = [&m] { m.pointerEntered(); };
    return w;
}

void WaylandWindow::makeFullScreenTopMost() {
    WindowState& m = *impl_;
    if (m.mode != WindowMode::None) return;
    // Set before the views are made, because createView() picks the layer and the keyboard mode
    // from it. The mode is chosen once: later calls return above.
    m.mode = WindowMode::FullScreen;
    m.coverOutputs();
}

bool WaylandWindow::makeWallpaper() {
    WindowState& m = *impl_;
    // A refusal leaves the mode as it was, so the caller can still choose another.
    if (!m.display->layerShell || m.mode != WindowMode::None) return false;
    m.mode = WindowMode::Wallpaper;
    m.coverOutputs();
    return true;
}

void WaylandWindow::show() {
    WindowState& m = *impl_;
    if (m.mode != WindowMode::None) return;  // the outputs' surfaces appear with their first frame
    m.mode = WindowMode::Window;
    // Window mode never takes a layer surface, so this makes an xdg toplevel, of the nominal size
    // if the compositor names none.
    m.createView(nullptr);
    if (!m.display->roundtrip()) m.lost = true;
    m.reap();
}

void WaylandWindow::hideCursor(bool hide) { impl_->display->setCursorHidden(hide); }

std::pair<int, int> WaylandWindow::cursorPos() { return impl_->cursorPos(); }

// Dispatches, removes doomed views, and only then reports, so the handlers see the views that
// remain. It returns false only once the connection is lost.
bool WaylandWindow::pumpEvents(const WindowEvents& ev) {
    WindowState& m = *impl_;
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
        // The flag was cleared before these calls, so a change made inside a handler is reported
        // at the next pump.
        if (ev.resized) ev.resized(width(), height());
        if (ev.exposed) ev.exposed();
    }
    return true;
}

// True when at least one live view could take a frame now: it waits for no frame callback and its
// outputs are not all off. Having no live view also counts as visible.
bool WaylandWindow::visible() const {
    const WindowState& m = *impl_;
    if (m.lost) return true;  // the next pump finds out
    auto live = m.liveViews();
    for (const View* v : live)
        if (!v->frameCallback && !m.dark(*v)) return true;
    return live.empty();
}

// Returns true even when the connection fails here; closed() and the next pumpEvents() report the
// loss.
bool WaylandWindow::waitForEvents(int ms) {
    WindowState& m = *impl_;
    if (!m.lost && !m.display->dispatch(ms)) m.lost = true;
    return true;
}

void WaylandWindow::swapBuffers() { impl_->present(); }

// Zero or less turns off the pacing in present(). EGL's own interval stays 0 either way.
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

// Each view has its own surface, so every rectangle starts at 0, 0. out.empty() is read before the
// push, which marks only the first as primary. Without live views one nominal rectangle is
// returned, so the list is never empty.
std::vector<ViewRect> WaylandWindow::views() const {
    std::vector<ViewRect> out;
    for (View* v : impl_->liveViews())
        out.push_back(ViewRect{0, 0, v->pixelWidth, v->pixelHeight, v->scale, out.empty(), v->onOutput});
    if (out.empty()) out.push_back(ViewRect{0, 0, width(), height()});
    return out;
}

// The index counts live views in the order views() gave them. One past the end, as after an
// unplug, parks the context so that the drawing lands on no output. anyBegun tells present() not
// to mirror this frame.
void WaylandWindow::beginView(std::size_t index) {
    WindowState& m = *impl_;
    auto live = m.liveViews();
    m.anyBegun = true;
    if (index >= live.size()) {
        m.makeCurrent(nullptr);
        return;
    }
    m.makeCurrent(live[index]);
    live[index]->drawn = true;
}

// The first live view whose output has a known rate decides, then any output; 0 means unknown. The
// unit is millihertz: 59940 gives 59.94.
double WaylandWindow::refreshRate() const {
    const WindowState& m = *impl_;
    for (View* v : m.liveViews())
        if (v->output && v->output->refreshMilliHz > 0) return v->output->refreshMilliHz / 1000.0;
    for (const auto& o : m.display->outputs())
        if (o->refreshMilliHz > 0) return o->refreshMilliHz / 1000.0;
    return 0;
}

void* WaylandWindow::glProcAddress(const char* name) { return egl::EglContext::glProc(name); }

}  // namespace velmora::wayland
