// SPDX-License-Identifier: MIT
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/saver_window.h"

namespace velmora::wayland {

struct WindowState;

// The saver's window on a Wayland compositor: one surface with its own EGL surface per output
// (a layer surface where the compositor offers the layer shell, else a full-screen toplevel),
// or one plain toplevel for a window of our own. One GL context draws them all.
class WaylandWindow final : public SaverWindow {
public:
    // Connects (nullptr: WAYLAND_DISPLAY, else wayland-0) and creates the GL context with
    // nothing shown yet; nullptr with a message when no compositor answers or EGL fails.
    static std::unique_ptr<WaylandWindow> open(const char* displayName, int width, int height,
                                               const std::string& title, std::string& error);
    ~WaylandWindow() override;
    WaylandWindow(const WaylandWindow&) = delete;
    WaylandWindow& operator=(const WaylandWindow&) = delete;

    // Wayland has no foreign windows to draw into.
    bool embedInto(std::int64_t) override { return false; }
    void makeFullScreenTopMost() override;
    bool makeWallpaper() override;
    void show() override;
    void hideCursor(bool hide) override;
    std::pair<int, int> cursorPos() override;

    bool pumpEvents(const WindowEvents& events) override;
    // False while every surface waits for a frame callback or is only on outputs powered off:
    // the compositor shows none of them (covered, on an output that is off, under a lock) or
    // has not shown the last frame yet.
    bool visible() const override;
    // Reads the compositor's events (a frame callback, input) for at most ms milliseconds.
    bool waitForEvents(int ms) override;
    void swapBuffers() override;
    void setSwapInterval(int interval) override;
    bool closed() const override;

    int width() const override;
    int height() const override;
    std::vector<ViewRect> views() const override;
    void beginView(std::size_t index) override;
    double refreshRate() const override;

    GlProc glProc() const override { return &glProcAddress; }
    static void* glProcAddress(const char* name);

private:
    WaylandWindow();
    std::unique_ptr<WindowState> impl_;
};

}  // namespace velmora::wayland
