// SPDX-License-Identifier: MIT
#include "platform/win32/win32_window.h"

#include <cstdint>
#include <cstring>

#include "host/screen_views.h"
#include "platform/win32/resource_ids.h"
#include "platform/win32/wide_text.h"

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

namespace velmora::win32 {

namespace {

constexpr const wchar_t* kWindowClass = L"Velmora3DWindow";

bool registerClass(HINSTANCE instance) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    if (GetClassInfoExW(instance, kWindowClass, &wc)) return true;
    wc.cbSize = sizeof wc;
    // A private DC per window is what a GL context needs to stay bound to it.
    wc.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_VELMORA3D));
    wc.hIconSm = static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(IDI_VELMORA3D), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    wc.lpszClassName = kWindowClass;
    return RegisterClassExW(&wc) != 0;
}

// A monitor's DPI as the per-monitor awareness of the manifest sees it (Windows 8.1 and later,
// from shcore); the desktop's DPI before that.
UINT monitorDpi(HMONITOR monitor) {
    using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    static const auto getDpi = [] {
        HMODULE shcore = LoadLibraryW(L"shcore.dll");
        return shcore ? reinterpret_cast<GetDpiForMonitorFn>(
                            reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")))
                      : nullptr;
    }();
    UINT x = 0, y = 0;
    if (getDpi && SUCCEEDED(getDpi(monitor, 0 /* MDT_EFFECTIVE_DPI */, &x, &y)) && y > 0) return y;
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

BOOL CALLBACK addMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM out) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(monitor, &info)) return TRUE;
    const RECT& r = info.rcMonitor;
    reinterpret_cast<std::vector<MonitorRect>*>(out)->push_back(
        {static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right - r.left),
         static_cast<int>(r.bottom - r.top), (info.dwFlags & MONITORINFOF_PRIMARY) != 0,
         scaleFromDpi(monitorDpi(monitor))});
    return TRUE;
}

}  // namespace

void Win32Window::refreshViews() {
    std::vector<MonitorRect> monitors;
    EnumDisplayMonitors(nullptr, nullptr, addMonitor, reinterpret_cast<LPARAM>(&monitors));
    POINT origin{0, 0};
    ClientToScreen(hwnd_, &origin);
    const double fallback = scaleFromDpi(monitorDpi(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY)));
    views_ = clipMonitorsToWindow(monitors, origin.x, origin.y, width_, height_, fallback);
}

std::unique_ptr<Win32Window> Win32Window::create(HINSTANCE instance, int width, int height, const char* title,
                                                 std::string& error) {
    if (!registerClass(instance)) {
        error = "cannot register the window class";
        return nullptr;
    }
    std::unique_ptr<Win32Window> w(new Win32Window);
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    RECT r{0, 0, width, height};
    AdjustWindowRectEx(&r, style, FALSE, 0);
    w->hwnd_ = CreateWindowExW(0, kWindowClass, toWide(title).c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT,
                               r.right - r.left, r.bottom - r.top, nullptr, nullptr, instance, nullptr);
    if (!w->hwnd_) {
        error = "cannot create the window";
        return nullptr;
    }
    SetWindowLongPtrW(w->hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w.get()));
    SetWindowLongPtrW(w->hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Win32Window::windowProc));
    RECT client{};
    GetClientRect(w->hwnd_, &client);
    w->width_ = client.right;
    w->height_ = client.bottom;
    w->refreshViews();
    // Told when the displays go off and on again (sent at once with the current state).
    w->displayNotice_ = RegisterPowerSettingNotification(w->hwnd_, &GUID_CONSOLE_DISPLAY_STATE, DEVICE_NOTIFY_WINDOW_HANDLE);

    w->dc_ = GetDC(w->hwnd_);
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 24;
    pfd.cDepthBits = 0;  // nothing is drawn with a depth test
    pfd.iLayerType = PFD_MAIN_PLANE;
    const int format = w->dc_ ? ChoosePixelFormat(w->dc_, &pfd) : 0;
    if (!format || !SetPixelFormat(w->dc_, format, &pfd)) {
        error = "no OpenGL pixel format for the window";
        return nullptr;
    }
    w->context_ = wglCreateContext(w->dc_);
    if (!w->context_ || !wglMakeCurrent(w->dc_, w->context_)) {
        error = "cannot create an OpenGL context";
        return nullptr;
    }
    return w;
}

Win32Window::~Win32Window() {
    if (displayNotice_) UnregisterPowerSettingNotification(displayNotice_);
    destroyContext();
    if (hwnd_ && !destroyed_) {
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
}

void Win32Window::destroyContext() {
    if (context_) {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(context_);
        context_ = nullptr;
    }
    if (dc_ && hwnd_ && !destroyed_) ReleaseDC(hwnd_, dc_);
    dc_ = nullptr;
}

bool Win32Window::embedInto(std::int64_t handle) {
    HWND parent = reinterpret_cast<HWND>(static_cast<std::intptr_t>(handle));
    RECT r{};
    if (!parent || !IsWindow(parent) || !GetWindowRect(parent, &r)) return false;
    // A child window must lose WS_POPUP/WS_OVERLAPPED before SetParent, or it keeps acting as
    // a top-level window.
    SetWindowLongPtrW(hwnd_, GWL_STYLE, WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
    SetWindowLongPtrW(hwnd_, GWL_EXSTYLE, 0);
    if (!SetParent(hwnd_, parent)) return false;
    parent_ = parent;
    hideOwnCursor_ = true;
    SetWindowPos(hwnd_, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return true;
}

void Win32Window::makeFullScreenTopMost() {
    SetWindowLongPtrW(hwnd_, GWL_STYLE, WS_POPUP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
    SetWindowLongPtrW(hwnd_, GWL_EXSTYLE, WS_EX_TOPMOST);
    // Every monitor, so that none of them keeps showing the desktop.
    const int x = GetSystemMetrics(SM_XVIRTUALSCREEN), y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    int w = GetSystemMetrics(SM_CXVIRTUALSCREEN), h = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    if (w <= 0 || h <= 0) {
        w = GetSystemMetrics(SM_CXSCREEN);
        h = GetSystemMetrics(SM_CYSCREEN);
    }
    SetWindowPos(hwnd_, HWND_TOPMOST, x, y, w, h, SWP_FRAMECHANGED | SWP_NOACTIVATE);
}

void Win32Window::show() {
    if (parent_) {
        ShowWindow(hwnd_, SW_SHOWNA);
    } else {
        ShowWindow(hwnd_, SW_SHOW);
        SetForegroundWindow(hwnd_);
        SetFocus(hwnd_);
    }
    UpdateWindow(hwnd_);
}

void Win32Window::hideCursor(bool hide) { ShowCursor(hide ? FALSE : TRUE); }

std::pair<int, int> Win32Window::cursorPos() {
    POINT p;
    // While the desktop is switched away the position cannot be read: report no movement.
    if (GetCursorPos(&p)) lastCursor_ = {static_cast<int>(p.x), static_cast<int>(p.y)};
    return lastCursor_;
}

bool Win32Window::pumpEvents(const WindowEvents& events) {
    events_ = &events;
    if (resizePending_) {
        resizePending_ = false;
        if (events.resized) events.resized(width_, height_);
    }
    if (exposePending_) {
        exposePending_ = false;
        if (events.exposed) events.exposed();
    }
    MSG msg;
    bool quit = false;
    while (!quit && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            quit = true;
            break;
        }
        TranslateMessage(&msg);  // turns key presses into WM_CHAR
        DispatchMessageW(&msg);
    }
    events_ = nullptr;
    return !quit;
}

bool Win32Window::visible() const {
    if (destroyed_ || !displayOn_ || !IsWindowVisible(hwnd_)) return false;
    const HWND top = GetAncestor(hwnd_, GA_ROOT);
    if (top && IsIconic(top)) return false;
    // Without desktop composition a window wholly covered by others has nothing to paint.
    RECT clip{};
    return !dc_ || GetClipBox(dc_, &clip) != NULLREGION;
}

bool Win32Window::waitForEvents(int ms) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(ms < 0 ? 0 : ms), QS_ALLINPUT);
    return true;
}

void Win32Window::swapBuffers() {
    if (dc_ && !destroyed_) SwapBuffers(dc_);
}

void Win32Window::setSwapInterval(int interval) {
    using SwapIntervalFn = BOOL(WINAPI*)(int);
    if (auto fn = reinterpret_cast<SwapIntervalFn>(glProcAddress("wglSwapIntervalEXT"))) fn(interval);
}

double Win32Window::refreshRate() const {
    HMONITOR monitor = MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFOEXW info{};
    info.cbSize = sizeof info;
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    const bool known = monitor && GetMonitorInfoW(monitor, reinterpret_cast<MONITORINFO*>(&info));
    const wchar_t* device = known ? info.szDevice : nullptr;
    if (!EnumDisplaySettingsW(device, ENUM_CURRENT_SETTINGS, &mode)) return 0;
    // 0 and 1 stand for the hardware's default rate, which the settings do not name.
    return mode.dmDisplayFrequency > 1 ? static_cast<double>(mode.dmDisplayFrequency) : 0;
}

void* Win32Window::glProcAddress(const char* name) {
    PROC p = wglGetProcAddress(name);
    // Some drivers answer "not found" with small integers or -1 instead of null.
    const auto v = reinterpret_cast<std::intptr_t>(p);
    if (v >= -1 && v <= 3) {
        HMODULE gl = GetModuleHandleW(L"opengl32.dll");
        p = gl ? GetProcAddress(gl, name) : nullptr;
    }
    return reinterpret_cast<void*>(p);
}

bool Win32Window::activationLeavesProcess(DWORD threadId) {
    if (threadId == GetCurrentThreadId()) return false;
    if (threadId == 0) return true;
    HANDLE thread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, threadId);
    // A thread that cannot be opened belongs to some other, more privileged, program.
    if (!thread) return true;
    const DWORD process = GetProcessIdOfThread(thread);
    CloseHandle(thread);
    return process != GetCurrentProcessId();
}

LRESULT CALLBACK Win32Window::windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
    return self->handle(msg, wp, lp);
}

LRESULT Win32Window::handle(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_SIZE:
            width_ = LOWORD(lp);
            height_ = HIWORD(lp);
            refreshViews();
            if (events_ && events_->resized) events_->resized(width_, height_);
            else resizePending_ = true;
            return 0;
        case WM_MOVE:
        case WM_DISPLAYCHANGE:
        case WM_DPICHANGED:
            // Other monitors under the window, or another scaling: the views are laid out again.
            refreshViews();
            if (events_ && events_->resized) events_->resized(width_, height_);
            else resizePending_ = true;
            if (msg != WM_DPICHANGED) break;
            return 0;  // keeps its size: the saver covers its monitors, whatever their scaling
        case WM_CHAR:
            if (events_ && events_->keyWithCharacter) events_->keyWithCharacter();
            return 0;
        case WM_MOUSEMOVE:
            if (events_ && events_->mouseMoved) events_->mouseMoved();
            return 0;
        case WM_ACTIVATEAPP:
            // Another program has the keyboard now; what the user types would go to it unseen.
            if (!wp && events_ && events_->deactivated && activationLeavesProcess(static_cast<DWORD>(lp)))
                events_->deactivated();
            break;
        case WM_SETCURSOR:
            if (hideOwnCursor_ && LOWORD(lp) == HTCLIENT) {
                SetCursor(nullptr);
                return TRUE;
            }
            break;
        case WM_ERASEBKGND:
            return 1;  // every frame paints the whole client area
        case WM_PAINT:
            // Drawn by the frame loop; a still show draws again only when told.
            ValidateRect(hwnd_, nullptr);
            if (events_ && events_->exposed) events_->exposed();
            else exposePending_ = true;
            return 0;
        case WM_POWERBROADCAST:
            if (wp == PBT_POWERSETTINGCHANGE && lp) {
                const auto* s = reinterpret_cast<const POWERBROADCAST_SETTING*>(lp);
                // 0 off, 1 on, 2 dimmed (still seen).
                if (IsEqualGUID(s->PowerSetting, GUID_CONSOLE_DISPLAY_STATE) && s->DataLength >= sizeof(DWORD)) {
                    DWORD state = 0;
                    std::memcpy(&state, s->Data, sizeof state);
                    const bool on = state != 0;
                    if (on && !displayOn_) exposePending_ = true;
                    displayOn_ = on;
                }
                return TRUE;
            }
            break;
        case WM_SYSCOMMAND:
            // The system must not start a screen saver on top of this one.
            if ((wp & 0xFFF0) == SC_SCREENSAVE) return 0;
            break;
        case WM_CLOSE:
            // Closing the main window ends the program. It goes out of sight now; the main loop
            // ends at its next turn, and the window is destroyed after the drawing code has
            // released its GL objects while their context is still whole.
            closeRequested_ = true;
            ShowWindow(hwnd_, SW_HIDE);
            return 0;
        case WM_DESTROY:
            // Also reached when the preview window is destroyed and takes this child with it.
            destroyed_ = true;
            return 0;
        default: break;
    }
    return DefWindowProcW(hwnd_, msg, wp, lp);
}

}  // namespace velmora::win32
