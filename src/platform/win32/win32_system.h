// SPDX-License-Identifier: MIT
#pragma once
#include <windows.h>

#include <memory>

#include "platform/saver_system.h"

namespace velmora::win32 {

// The operating-system side of a run on Windows: a WGL window, the registry and the profile
// functions, the named mutex, the password components and the settings dialog.
class Win32System final : public SaverSystem {
public:
    explicit Win32System(HINSTANCE instance);
    ~Win32System() override;

    std::unique_ptr<SaverWindow> createWindow(int width, int height, const std::string& title,
                                              std::string& error) override;
    // Recordings are made with the Linux program.
    std::unique_ptr<OffscreenTarget> createOffscreen(int width, int height, std::string& error) override;
    // The performance counter; the system timer runs at 1 ms from the first call on, so that
    // the clock's 1 ms yields last 1 ms.
    TimeSource& time() override;
    bool createInstanceLock(const std::string& name) override;
    bool passwordRequired() override;
    std::optional<bool> verifyPassword() override;
    void changePassword(std::int64_t parentWindow) override;
    Settings readSettings() override;
    bool runSettingsDialog(std::int64_t ownerWindow, std::string& error) override;
    void enterProgramFolder() override;
    std::FILE* createTextFile(const std::string& path) override;
    void reportError(const std::string& text) override;
    // On battery (no AC line) or with the battery saver on, as GetSystemPowerStatus reports.
    bool savingPower() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace velmora::win32
