// SPDX-License-Identifier: MIT
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace velmora {

// What a window reports to the run while it pumps its events.
struct WindowEvents {
    std::function<void(int width, int height)> resized;
    std::function<void()> keyWithCharacter;  // a key that produces a character
    std::function<void()> mouseMoved;
    std::function<void()> deactivated;       // another program took the focus
    std::function<void()> closeRequested;    // close box, or the host window went away
    // Part of the window lost its picture (uncovered, or shown again): the next frame must be
    // drawn even if nothing in the show changed.
    std::function<void()> exposed;
};

// A part of the window's drawing area, in pixels from the top-left corner of the surface it
// lies on, that shows the show on its own (one per monitor the window covers).
struct ViewRect {
    int x = 0, y = 0, width = 0, height = 0;
    // The desktop's scaling for this view's monitor (1 at 96 DPI), for the HUD.
    double scale = 1.0;
    bool primary = true;
    // The window covers this view's whole monitor (a full-screen window, not a preview).
    bool wholeMonitor = false;
    bool operator==(const ViewRect&) const = default;
};

using GlProc = void* (*)(const char*);

// The main window with its GL context, as every windowing platform provides it. The run owns
// it; mode changes (embedding, full screen) arrive from the screen-saver host.
class SaverWindow {
public:
    virtual ~SaverWindow() = default;

    // Becomes a child of a foreign window at (0, 0) with its size; false when the handle names
    // no window (or the platform cannot embed).
    virtual bool embedInto(std::int64_t /*parent*/) { return false; }
    // What was wrong with the window the last embedInto refused, after its id.
    virtual std::string embedFailure() const { return "does not exist"; }
    // Draws on the screen's root window, as hacks do without a manager's window: in the
    // virtual root where the desktop makes one, else over the screen below every other window.
    // False where the platform has no such window.
    virtual bool drawOnRootWindow() { return false; }
    // Borderless, above every other window, over the whole screen; stays as it is where the
    // platform cannot.
    virtual void makeFullScreenTopMost() {}
    // Behind every other window on every monitor, as the desktop's wallpaper; false where the
    // window system has no such place for a program.
    virtual bool makeWallpaper() { return false; }
    virtual void show() = 0;
    virtual void hideCursor(bool /*hide*/) {}
    // The pointer in screen pixels; the last known position while it cannot be read (a port
    // without a pointer: one that never moves).
    virtual std::pair<int, int> cursorPos() { return {0, 0}; }

    // Handles every waiting event; false once the window system has gone (or asked to quit).
    virtual bool pumpEvents(const WindowEvents& events) = 0;
    virtual void swapBuffers() = 0;
    // Swaps wait for that many display refreshes where the driver offers the choice.
    virtual void setSwapInterval(int /*interval*/) {}
    // Closed by the user or the system, or the window it is embedded in has gone.
    virtual bool closed() const = 0;

    virtual int width() const = 0;
    virtual int height() const = 0;
    // The views the window is divided into; one covering it all unless a platform knows better.
    virtual std::vector<ViewRect> views() const { return {ViewRect{0, 0, width(), height()}}; }
    // Makes view i's surface the one drawn on, for platforms with a surface per view (one per
    // output); nothing where the views share the window's surface. swapBuffers shows them all.
    virtual void beginView(std::size_t) {}
    // The display's refresh rate in frames per second; 0 when unknown.
    virtual double refreshRate() const { return 0; }
    // False while nothing of the window can be seen (covered, unmapped, minimised, its display
    // asleep, no frame wanted by the compositor): the run then draws nothing until it can. A port
    // that cannot tell: always true.
    virtual bool visible() const { return true; }
    // Waits at most ms milliseconds for the window system to have something for us (an event,
    // a frame callback); false where the port cannot wait on it, and the run sleeps instead.
    virtual bool waitForEvents(int /*ms*/) { return false; }

    virtual GlProc glProc() const = 0;
};

}  // namespace velmora
