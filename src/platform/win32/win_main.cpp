// Velmora3D.scr: the screen saver's program entry on Windows.
#include <windows.h>
#include <commctrl.h>
#include <mmsystem.h>
#include <objbase.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "app/app_options.h"
#include "app/show_app.h"
#include "app/wall_clock.h"
#include "core/embedded_assets.h"
#include "host/frame_clock.h"
#include "host/screen_saver.h"
#include "platform/win32/password_components.h"
#include "platform/win32/settings_dialog.h"
#include "platform/win32/win32_paths.h"
#include "platform/win32/win32_profile_store.h"
#include "platform/win32/win32_registry.h"
#include "platform/win32/win32_window.h"
#include "settings/get_ini.h"
#include "settings/screen_saver_password.h"
#include "settings/settings_file.h"

#ifndef VELMORA_CAMPAIGN_URL
#define VELMORA_CAMPAIGN_URL "https://velmora.example/"
#endif

namespace velmora::win32 {
namespace {

constexpr const char* kTitle = "Velmora 3D Screensaver";
constexpr int kFormWidth = 652, kFormHeight = 522;

// The high-resolution performance counter and a 1 ms yield.
class PerformanceCounterTime final : public TimeSource {
public:
    PerformanceCounterTime() {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        frequency_ = static_cast<double>(f.QuadPart > 0 ? f.QuadPart : 1);
    }
    double now() override {
        LARGE_INTEGER c;
        QueryPerformanceCounter(&c);
        return static_cast<double>(c.QuadPart) / frequency_;
    }
    void sleepMs(int ms) override { Sleep(static_cast<DWORD>(ms)); }

private:
    double frequency_ = 1;
};

// Sleep(1) only sleeps 1 ms while the system timer runs at that resolution.
class TimerResolution {
public:
    TimerResolution() : ok_(timeBeginPeriod(1) == TIMERR_NOERROR) {}
    ~TimerResolution() {
        if (ok_) timeEndPeriod(1);
    }
    TimerResolution(const TimerResolution&) = delete;
    TimerResolution& operator=(const TimerResolution&) = delete;

private:
    bool ok_;
};

HWND windowFromHandle(std::int64_t value) { return reinterpret_cast<HWND>(static_cast<std::intptr_t>(value)); }

void showError(HWND owner, const std::string& text) { MessageBoxA(owner, text.c_str(), kTitle, MB_OK | MB_ICONERROR); }

std::string iniPath() {
    Win32Registry registry;
    return get_ini(registry, iniDefaults());
}

// The settings file found through the registry (defaults when it is missing), then the flags
// of this run on top.
ShowSettings runSettings(const AppOptions& o) {
    Win32ProfileStore store;
    const std::string path = iniPath();
    const Settings s = readSettings(store, path, fileExists(path));
    ShowSettings r{s.showFPS, s.showSeconds, s.orbitRate};
    if (o.showFps) r.showFPS = true;
    if (o.secondsPerSite) r.showSeconds = *o.secondsPerSite;
    if (o.cameraSpeed) r.orbitRate = *o.cameraSpeed * 4;
    return r;
}

// The operating-system side of the host on Windows.
class Win32SaverPlatform final : public SaverPlatform {
public:
    explicit Win32SaverPlatform(Win32Window& w) : win_(w) {}
    ~Win32SaverPlatform() override {
        if (mutex_) CloseHandle(mutex_);
    }

    bool createInstanceMutex(const std::string& name) override {
        HANDLE h = CreateMutexA(nullptr, TRUE, name.c_str());
        const DWORD error = GetLastError();
        if (!h) return false;
        // Only another holder of the name ends this instance; any other code is not ours to judge.
        if (error == ERROR_ALREADY_EXISTS) {
            CloseHandle(h);
            return false;
        }
        mutex_ = h;  // held until the process ends
        return true;
    }
    void showCursor(bool show) override { ShowCursor(show ? TRUE : FALSE); }
    std::pair<int, int> cursorPos() override {
        POINT p;
        // While the desktop is switched away the position cannot be read: report no movement.
        if (GetCursorPos(&p)) last_ = {static_cast<int>(p.x), static_cast<int>(p.y)};
        return last_;
    }
    bool embedInto(std::int64_t w) override { return w > 0 && win_.embedInto(windowFromHandle(w)); }
    void makeFullScreenTopMost() override { win_.makeFullScreenTopMost(); }
    void startCursorTimer(int ms) override { win_.startCursorTimer(ms); }
    void stopCursorTimer() override { win_.stopCursorTimer(); }
    void closeMainWindow() override { win_.close(); }
    void requestQuit() override {
        quitRequested = true;
        PostQuitMessage(0);
    }
    bool passwordRequired() override {
        Win32Registry registry;
        return screenSaveUsePassword(registry);
    }
    std::optional<bool> verifyPassword() override { return verifyScreenSavePassword(win_.handle()); }
    void changePassword(std::int64_t parent) override {
        // A number that names no window would leave the system's dialog without an owner anyway.
        HWND h = windowFromHandle(parent);
        changeScreenSavePassword(parent != 0 && IsWindow(h) ? h : nullptr);
    }

    bool quitRequested = false;

private:
    Win32Window& win_;
    HANDLE mutex_ = nullptr;
    std::pair<int, int> last_{0, 0};
};

std::FILE* openTrace(const AppOptions& o) {
    if (!o.traceFile) return nullptr;
    std::FILE* f = std::fopen(o.traceFile->c_str(), "w");
    if (!f) {
        std::fprintf(stderr, "Velmora3D: cannot write the trace file %s\n", o.traceFile->c_str());
        return nullptr;
    }
    // Unbuffered, so that a watcher sees each frame step as it happens.
    std::setvbuf(f, nullptr, _IONBF, 0);
    return f;
}

int runLive(HINSTANCE instance, const AppOptions& o) {
    std::string error;
    auto win = Win32Window::create(instance, kFormWidth, kFormHeight, kTitle, error);
    if (!win) {
        showError(nullptr, error);
        return 1;
    }
    Win32SaverPlatform platform(*win);
    TScreenSaver host(platform);
    bool previewMode = false;
    host.HonourWindowsPassword = false;
    host.OnPropertiesRequested = [&] {
        Win32ProfileStore store;
        SettingsDialogEnv env;
        env.title = kTitle;
        env.campaignUrl = VELMORA_CAMPAIGN_URL;
        env.picture = embeddedAsset("dialog");
        env.iniPath = iniPath;
        env.fileExists = fileExists;
        env.store = &store;
        if (runSettingsDialog(instance, env) < 0) showError(nullptr, "The settings dialog cannot be shown.");
    };
    host.OnPreview = [&](std::int64_t) { previewMode = true; };
    host.OnExecute = [&] { previewMode = false; };
    host.OnCloseQuery = [](bool&) {};
    host.Loaded(o.saverArgs);
    if (platform.quitRequested) return 0;

    TimerResolution resolution;
    RealWallClock wall;
    ShowApp app(wall, &Win32Window::glProc, o.hiddenExtensions);
    std::FILE* trace = openTrace(o);
    app.setTrace(trace);
    app.form().noFlash = o.noFlash;
    app.create(previewMode, runSettings(o), VELMORA_CAMPAIGN_URL);
    app.resize(win->width(), win->width(), win->height());

    WindowEvents events;
    events.resized = [&](int w, int h) { app.resize(w, w, h); };
    events.keyWithCharacter = [&] { host.HookedKeyPress(); };
    events.mouseMoved = [&] { host.HookedMouseMove(); };
    events.cursorTimer = [&] { host.PollCursor(false); };
    win->setEvents(&events);

    PerformanceCounterTime time;
    FrameClock clock(time);
    // Swaps wait for the display's refresh where the driver offers it: smooth and light.
    win->setSwapInterval(1);
    win->show();
    clock.enable();  // the form is shown: FormShow starts the clock
    const double minFrameSeconds = o.maxFps > 0 ? 1.0 / o.maxFps : 0;
    double lastFrameAt = time.now();

    bool reported = false;
    while (!win->closed() && !platform.quitRequested) {
        if (!win->pumpMessages()) break;
        if (win->closed()) break;
        // The preview pane went away without taking this window along: nothing left to draw in.
        if (win->parentGone()) break;
        if (minFrameSeconds > 0) {
            // Sleep in short slices so input and the cursor poll stay responsive.
            const double wait = lastFrameAt + minFrameSeconds - time.now();
            if (wait > 0.0015) {
                time.sleepMs(wait > 0.005 ? 5 : 1);
                continue;
            }
        }
        auto tick = clock.idleTurn();
        if (!tick) continue;
        lastFrameAt = time.now();
        try {
            app.step(tick->deltaTime, tick->newTime);
            app.render();
            win->swapBuffers();
        } catch (const std::exception& e) {
            // Shown once; the saver stays closable by key and mouse.
            if (!reported) showError(win->handle(), e.what());
            reported = true;
        }
    }
    clock.stop();
    win->setEvents(nullptr);
    if (trace) std::fclose(trace);
    return 0;
}

int run(HINSTANCE instance) {
    std::vector<std::string> args(__argv + 1, __argv + __argc);
    std::string error;
    auto opts = parseAppOptions(args, error);
    if (!opts) {
        showError(nullptr, error + "\n\n" + usageText());
        return 2;
    }
    if (opts->help) {
        MessageBoxA(nullptr, usageText(), kTitle, MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    // Recording and the X11 screen-saver managers' hosting have no Windows counterpart.
    if (opts->recordDir || opts->host != AppOptions::Host::None) {
        showError(nullptr, std::string(opts->recordDir ? "--record" : "Hosting in another window") +
                               " is not available in the Windows program; use /s, /p, /c or /a.");
        return 2;
    }
    return runLive(instance, *opts);
}

}  // namespace
}  // namespace velmora::win32

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");  // the trace and "%.1f FPS" keep the decimal point
    // The shell (the dialog's link) and the imaging component want COM on this thread.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    int rc = 1;
    try {
        rc = velmora::win32::run(instance);
    } catch (const std::exception& e) {
        MessageBoxA(nullptr, e.what(), "Velmora 3D Screensaver", MB_OK | MB_ICONERROR);
    }
    if (SUCCEEDED(com)) CoUninitialize();
    return rc;
}
