// SPDX-License-Identifier: MIT
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/saver_window.h"

namespace velmora::win32 {

// The main window with its WGL context: a top-level window until the mode reshapes it into a
// full-screen top-most one or a child of a preview window.
class Win32Window final : public SaverWindow {
public:
    // Creates the hidden window and makes its GL context current; nullptr with a message in
    // error when either fails.
    static std::unique_ptr<Win32Window> create(HINSTANCE instance, int width, int height, const char* title,
                                               std::string& error);
    ~Win32Window() override;
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Becomes a child of the preview window at (0, 0) with the preview window's outer size;
    // false when the handle names no window.
    bool embedInto(std::int64_t parent) override;
    // Borderless and above all other windows, over the whole virtual screen.
    void makeFullScreenTopMost() override;
    void show() override;
    void hideCursor(bool hide) override;
    std::pair<int, int> cursorPos() override;

    // Dispatches every waiting message, reporting through events while it does; returns false
    // once WM_QUIT has been taken.
    bool pumpEvents(const WindowEvents& events) override;
    // Not minimised or hidden (with the preview window it is in), not wholly covered where the
    // desktop is not composed, and the displays on (GUID_CONSOLE_DISPLAY_STATE).
    bool visible() const override;
    // Waits for a message for at most ms milliseconds.
    bool waitForEvents(int ms) override;
    void swapBuffers() override;
    void setSwapInterval(int interval) override;
    // The display settings' current rate of the monitor the window is mostly on; 0 when unknown.
    double refreshRate() const override;

    HWND handle() const { return hwnd_; }
    int width() const override { return width_; }
    int height() const override { return height_; }
    // One view per monitor the window covers (EnumDisplayMonitors), each at its monitor's DPI.
    std::vector<ViewRect> views() const override { return views_; }
    // WM_CLOSE arrived, the window has been destroyed with its preview parent, or the preview
    // window went away without taking this one along: either way the program ends.
    bool closed() const override { return closeRequested_ || destroyed_ || (parent_ && !IsWindow(parent_)); }

    // Whether activation passing to that thread (WM_ACTIVATEAPP's) leaves this process: false for
    // our own threads (the password dialog, our own windows), true for others and for none (0).
    static bool activationLeavesProcess(DWORD threadId);

    GlProc glProc() const override { return &glProcAddress; }
    // GL entry points: wglGetProcAddress for extensions, opengl32's exports for GL 1.1.
    static void* glProcAddress(const char* name);

private:
    Win32Window() = default;
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT handle(UINT msg, WPARAM wp, LPARAM lp);
    void destroyContext();
    void refreshViews();

    HWND hwnd_ = nullptr;
    HDC dc_ = nullptr;
    HGLRC context_ = nullptr;
    HWND parent_ = nullptr;
    const WindowEvents* events_ = nullptr;
    int width_ = 0, height_ = 0;
    std::pair<int, int> lastCursor_{0, 0};
    bool resizePending_ = false;  // a WM_SIZE that came while no events were being taken
    bool exposePending_ = false;  // likewise a WM_PAINT
    bool destroyed_ = false;
    bool closeRequested_ = false;
    bool hideOwnCursor_ = false;
    bool displayOn_ = true;
    HPOWERNOTIFY displayNotice_ = nullptr;
    std::vector<ViewRect> views_;
};

}  // namespace velmora::win32
