#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

namespace velmora::win32 {

// What the window reports to the main loop, from inside its window procedure.
struct WindowEvents {
    std::function<void(int width, int height)> resized;
    std::function<void()> keyWithCharacter;  // WM_CHAR: a key that produces a character
    std::function<void()> mouseMoved;
    std::function<void()> cursorTimer;       // the 500 ms cursor poll
};

// The main window with its WGL context: a top-level window until the mode reshapes it into a
// full-screen top-most one or a child of a preview window.
class Win32Window {
public:
    // Creates the hidden window and makes its GL context current; nullptr with a message in
    // error when either fails.
    static std::unique_ptr<Win32Window> create(HINSTANCE instance, int width, int height, const char* title,
                                               std::string& error);
    ~Win32Window();
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Becomes a child of the preview window at (0, 0) with the preview window's outer size;
    // false when the handle names no window.
    bool embedInto(HWND parent);
    // Borderless and above all other windows, over the whole virtual screen.
    void makeFullScreenTopMost();
    void show();
    void setEvents(const WindowEvents* events) { events_ = events; }

    void startCursorTimer(int intervalMs);
    void stopCursorTimer();
    // Sends WM_CLOSE and returns once it has been handled: the window is hidden and closed().
    void close();

    // Dispatches every waiting message; returns false once WM_QUIT has been taken.
    bool pumpMessages();
    void swapBuffers();
    // Swaps wait for that many display refreshes where the driver offers the choice.
    void setSwapInterval(int interval);

    HWND handle() const { return hwnd_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // WM_CLOSE arrived, or the window has been destroyed with its preview parent: either way
    // the program ends.
    bool closed() const { return closeRequested_ || destroyed_; }
    // The preview window this one is embedded in has gone away.
    bool parentGone() const { return parent_ && !IsWindow(parent_); }

    // GL entry points: wglGetProcAddress for extensions, opengl32's exports for GL 1.1.
    static void* glProc(const char* name);

private:
    Win32Window() = default;
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT handle(UINT msg, WPARAM wp, LPARAM lp);
    void destroyContext();

    HWND hwnd_ = nullptr;
    HDC dc_ = nullptr;
    HGLRC context_ = nullptr;
    HWND parent_ = nullptr;
    const WindowEvents* events_ = nullptr;
    int width_ = 0, height_ = 0;
    bool destroyed_ = false;
    bool closeRequested_ = false;
    bool hideOwnCursor_ = false;
};

}  // namespace velmora::win32
