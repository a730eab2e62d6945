#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace velmora {

// Events the window reports to the main loop.
struct WindowEvents {
    std::function<void(int width, int height)> resized;
    std::function<void()> keyWithCharacter;  // a key that produces a character
    std::function<void()> mouseMoved;
    std::function<void()> closeRequested;    // WM close box, or the parent window went away
};

// One X11 window with a GLX context: a top-level window, a child of a foreign window (preview,
// hosted), or full screen above all others.
class X11Window {
public:
    // Opens the display; nullptr (with a message in error) when there is none.
    static std::unique_ptr<X11Window> open(std::string& error);
    ~X11Window();
    X11Window(const X11Window&) = delete;
    X11Window& operator=(const X11Window&) = delete;

    // Creates the window and its GL context; the window is not mapped yet.
    bool create(int width, int height, std::string& error);
    // Reparents into a foreign window at (0, 0) with its size; false when it names no window.
    bool embedInto(std::uint64_t parent);
    void makeFullScreenTopMost();
    void setTitle(const std::string& title);
    void show();
    void hideCursor(bool hide);
    std::pair<int, int> cursorPos();
    void requestClose();

    // Handles every waiting event; returns false when the connection is gone.
    bool pumpEvents(const WindowEvents& events);
    void swapBuffers();
    void setSwapInterval(int interval);
    int width() const { return width_; }
    int height() const { return height_; }
    bool embedded() const { return parent_ != 0; }
    bool closed() const { return closed_; }

    static void* glProc(const char* name);

private:
    X11Window() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int width_ = 0, height_ = 0;
    std::uint64_t parent_ = 0;
    bool closed_ = false;
};

// A lock held for the life of the process in the user's runtime folder; false when another
// process of the same user holds it.
bool acquireInstanceLock(const std::string& name);

}  // namespace velmora
