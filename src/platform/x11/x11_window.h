// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/saver_window.h"

namespace velmora::x11 {

// One X11 window with a GLX context: a top-level window, a child of a foreign window (preview,
// hosted), full screen above all others, or in place of the (virtual) root window.
class X11Window final : public SaverWindow {
public:
    // Opens the display; nullptr (with a message in error) when there is none.
    static std::unique_ptr<X11Window> open(std::string& error);
    ~X11Window() override;
    X11Window(const X11Window&) = delete;
    X11Window& operator=(const X11Window&) = delete;

    // Creates the window and its GL context; the window is not mapped yet.
    bool create(int width, int height, std::string& error);
    // Reparents into a foreign window at (0, 0) with its size; false when it names no window.
    bool embedInto(std::int64_t parent) override;
    std::string embedFailure() const override { return embedFailure_; }
    bool drawOnRootWindow() override;
    void makeFullScreenTopMost() override;
    void setTitle(const std::string& title);
    void show() override;
    void hideCursor(bool hide) override;
    std::pair<int, int> cursorPos() override;

    // Handles every waiting event; returns false when the connection is gone.
    bool pumpEvents(const WindowEvents& events) override;
    // Mapped with its ancestors, not wholly covered, and the monitors awake (where the server
    // reports their power state).
    bool visible() const override;
    bool waitForEvents(int ms) override;
    void swapBuffers() override;
    void setSwapInterval(int interval) override;
    // The current mode's rate of the CRTC under the window's centre (XRandR); 0 when unknown.
    double refreshRate() const override;
    int width() const override { return width_; }
    int height() const override { return height_; }
    // One view per monitor the window covers (XRandR 1.5 monitors, else Xinerama), at the
    // desktop's scaling (Xft.dpi).
    std::vector<ViewRect> views() const override { return views_; }
    bool embedded() const { return parent_ != 0; }
    bool closed() const override { return closed_; }

    GlProc glProc() const override { return &glProcAddress; }
    static void* glProcAddress(const char* name);

private:
    X11Window() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int width_ = 0, height_ = 0;
    std::uint64_t parent_ = 0;
    bool closed_ = false;
    std::string embedFailure_ = "does not exist";
    std::vector<ViewRect> views_;
    void refreshViews();
};

}  // namespace velmora::x11
