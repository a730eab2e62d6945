// SPDX-License-Identifier: MIT
#include "platform/win32/win32_system.h"

#include <mmsystem.h>

#include <cstdint>

#include "platform/assets.h"
#include "platform/win32/password_components.h"
#include "platform/win32/settings_dialog.h"
#include "platform/win32/win32_paths.h"
#include "platform/win32/win32_profile_store.h"
#include "platform/win32/win32_registry.h"
#include "platform/win32/win32_window.h"
#include "platform/win32/wide_text.h"
#include "settings/get_ini.h"
#include "settings/settings_file.h"
#include "settings/screen_saver_password.h"

#ifndef VELMORA_CAMPAIGN_URL
// Joins the window, registry, settings and password helpers into the one system object a saver run
// talks to. Registry and profile objects are made afresh in each call that needs them; what must
// last sits in Impl. The window handle saved on creation later serves as owner for the password
// check and error boxes, while the timer resolution and the instance mutex are held until the
// destructor gives them back.
#define VELMORA_CAMPAIGN_URL "https://velmora.example/"
#endif

namespace velmora::win32 {

namespace {

constexpr const char* kTitle = "Velmora 3D Screensaver";

class PerformanceCounterTime final : public TimeSource {
public:
    PerformanceCounterTime() {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        // A frequency of at least 1 keeps now() from dividing by zero.
        frequency_ = static_cast<double>(f.QuadPart > 0 ? f.QuadPart : 1);
    }
    // Seconds from an arbitrary start, so only differences mean anything: at 10,000,000 ticks a
    // second, 25,000,000 ticks read as 2.5.
    double now() override {
        LARGE_INTEGER c;
        QueryPerformanceCounter(&c);
        return static_cast<double>(c.QuadPart) / frequency_;
    }
    // ms must not be negative: -1 would turn into INFINITE.
    void sleepMs(int ms) override { Sleep(static_cast<DWORD>(ms)); }

private:
    double frequency_ = 1;
};

HWND windowFromHandle(std::int64_t value) { return reinterpret_cast<HWND>(static_cast<std::intptr_t>(value)); }

// Not a cheap lookup: iniDefaults() creates and deletes a file in the program folder to learn
// whether it is writable.
std::string iniPath() {
    Win32Registry registry;
    return get_ini(registry, iniDefaults());
}

// Each callback makes its own registry object and captures nothing, so the result may outlive this
// call.
SettingsPlace settingsPlace() {
    SettingsPlace place;
    place.find = [] {
        Win32Registry registry;
        return findIni(registry, iniDefaults());
    };
    place.remember = [](const IniLocation& loc) {
        Win32Registry registry;
        rememberIni(registry, loc);
    };
    return place;
}

}  // namespace

struct Win32System::Impl {
    HINSTANCE instance = nullptr;
    // Not owned here: the caller of createWindow holds the window and may destroy it first.
    HWND window = nullptr;  // the main window once made; checked with IsWindow before use
    HANDLE mutex = nullptr;
    bool timerPeriod = false;
    PerformanceCounterTime time;
};

Win32System::Win32System(HINSTANCE instance) : impl_(std::make_unique<Impl>()) { impl_->instance = instance; }

Win32System::~Win32System() {
    // Must pair with a successful timeBeginPeriod of the same value, which is what the flag
    // records.
    if (impl_->timerPeriod) timeEndPeriod(1);
    if (impl_->mutex) CloseHandle(impl_->mutex);
}

std::unique_ptr<SaverWindow> Win32System::createWindow(int width, int height, const std::string& title,
                                                       std::string& error) {
    auto win = Win32Window::create(impl_->instance, width, height, title.c_str(), error);
    if (win) impl_->window = win->handle();
    return win;
}

std::unique_ptr<OffscreenTarget> Win32System::createOffscreen(int, int, std::string& error) {
    error = "offscreen recording is not available in the Windows program";
    return nullptr;
}

TimeSource& Win32System::time() {
    // Sleep(1) only sleeps 1 ms while the system timer runs at that resolution.
    if (!impl_->timerPeriod) impl_->timerPeriod = timeBeginPeriod(1) == TIMERR_NOERROR;
    return impl_->time;
}

bool Win32System::createInstanceLock(const std::string& name) {
    // A name already taken still yields a valid handle, so only the last error tells the cases
    // apart; it is read before CloseHandle can change it.
    HANDLE h = CreateMutexW(nullptr, TRUE, toWide(name).c_str());
    const DWORD error = GetLastError();
    if (!h) return false;
    // Only another holder of the name ends this instance; any other code is not ours to judge.
    if (error == ERROR_ALREADY_EXISTS) {
        CloseHandle(h);
        return false;
    }
    impl_->mutex = h;  // held until the process ends
    return true;
}

bool Win32System::passwordRequired() {
    Win32Registry registry;
    return screenSaveUsePassword(registry);
}

std::optional<bool> Win32System::verifyPassword() {
    return verifyScreenSavePassword(IsWindow(impl_->window) ? impl_->window : nullptr);
}

void Win32System::changePassword(std::int64_t parent) {
    // A number that names no window would leave the system's dialog without an owner anyway.
    HWND h = windowFromHandle(parent);
    changeScreenSavePassword(parent != 0 && IsWindow(h) ? h : nullptr);
}

Settings Win32System::readSettings() {
    Win32ProfileStore store;
    const std::string path = iniPath();
    // The qualifier is needed: a plain readSettings would find this member function instead.
    return velmora::readSettings(store, path, fileExists(path));
}

bool Win32System::runSettingsDialog(std::int64_t ownerWindow, std::string& error) {
    Win32ProfileStore store;
    SettingsDialogEnv env;
    env.title = kTitle;
    env.campaignUrl = VELMORA_CAMPAIGN_URL;
    env.picture = embeddedAsset("dialog");
    env.densePicture = embeddedAsset("dialog_2x");
    env.place = settingsPlace();
    env.fileExists = fileExists;
    // The environment points at a local object, so it must not be used after this function
    // returns.
    env.store = &store;
    HWND owner = windowFromHandle(ownerWindow);
    env.owner = ownerWindow != 0 && IsWindow(owner) ? owner : nullptr;
    if (win32::runSettingsDialog(impl_->instance, env) >= 0) return true;
    error = "The settings dialog cannot be shown.";
    return false;
}

// When the program's path cannot be found the folder is ".\", which leaves the current folder as
// it is.
void Win32System::enterProgramFolder() {
    const std::string folder = programFolder();
    if (!folder.empty()) SetCurrentDirectoryW(toWide(folder).c_str());
}

// An existing file is emptied, and text mode writes each \n as \r\n. Null when it cannot be
// opened; otherwise the caller must close it.
std::FILE* Win32System::createTextFile(const std::string& path) { return _wfopen(toWide(path).c_str(), L"w"); }

void Win32System::reportError(const std::string& text) {
    MessageBoxW(IsWindow(impl_->window) ? impl_->window : nullptr, toWide(text).c_str(), toWide(kTitle).c_str(),
                MB_OK | MB_ICONERROR);
}

bool Win32System::savingPower() {
    SYSTEM_POWER_STATUS status{};
    // An unanswered query counts as not saving, as does an unknown line status: 255 with the flag
    // at 0 gives false.
    if (!GetSystemPowerStatus(&status)) return false;
    // ACLineStatus: 0 offline, 1 online, 255 unknown (mains). The byte after the battery
    // percentage is SystemStatusFlag: 1 while the battery saver is on.
    return status.ACLineStatus == 0 || status.Reserved1 == 1;
}

}  // namespace velmora::win32
