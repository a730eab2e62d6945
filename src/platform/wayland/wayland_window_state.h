// SPDX-License-Identifier: MIT
#pragma once
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/egl/egl_context.h"
#include "platform/wayland/wayland_display.h"

struct wl_callback;
struct wl_egl_window;
struct xdg_surface;
struct xdg_toplevel;
struct zwlr_layer_surface_v1;
struct wp_fractional_scale_v1;
struct wp_viewport;

namespace velmora::wayland {

struct WindowState;

// One surface of ours: on an output, or the window of our own (output nullptr).
struct View {
    WindowState* owner = nullptr;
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
    std::vector<wl_output*> entered;  // the outputs the compositor says the surface is on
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

enum class WindowMode { None, Window, FullScreen, Wallpaper };

// Everything the Wayland window keeps, shared by the files that each do one of its jobs: the
// EGL context (wayland_window.cpp), the surfaces' roles and sizes (wayland_surfaces.cpp),
// outputs coming and going (wayland_outputs.cpp), pacing and mirroring the frames
// (wayland_present.cpp) and the pointer (wayland_pointer.cpp).
struct WindowState {
    std::unique_ptr<Display> display;
    std::unique_ptr<egl::EglContext> egl;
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
    WindowMode mode = WindowMode::None;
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

    ~WindowState();
    bool initEgl(std::string& error);
    // Shows a surface on every output that is ready, in a mode that has one per output.
    void coverOutputs();

    // Surfaces
    void createView(Output* output);
    void destroyView(View& v);
    void configure(View& v, int width, int height);
    void updateSize(View& v);
    void makeCurrent(View* v);
    // A run that does not pick a view draws into the current surface: the first output's.
    void currentToPrimary();
    std::vector<View*> liveViews() const;
    View* viewOf(wl_surface* surface) const;

    // Outputs
    void reap();
    void outputChanged(Output& o);
    void outputRemoved(Output& o);
    void outputPowerChanged(Output& o);
    // Every output the view is on is powered off (false where none is known).
    bool dark(const View& v) const;

    // Presenting
    void waitForFrames();
    void cover(View& v);
    bool mirror(View& from, View& to);
    void present();

    // Pointer
    void pointerEntered();
    std::pair<int, int> cursorPos();
};

}  // namespace velmora::wayland
