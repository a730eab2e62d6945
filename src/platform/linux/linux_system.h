// SPDX-License-Identifier: MIT
#pragma once
#include <memory>

#include "platform/saver_system.h"

namespace velmora::linux_desktop {

// The operating-system side of a run on Linux: a Wayland or X11 window, EGL offscreen
// recordings, the registry and settings as files, a per-user lock, the GTK settings dialog.
class LinuxSystem final : public SaverSystem {
public:
    // Installs the SIGTERM and SIGINT handlers that end a run at its next turn. The window
    // system is Wayland where WAYLAND_DISPLAY is set and answers, else X11, unless forced.
    explicit LinuxSystem(WindowSystem windowSystem = WindowSystem::Auto);
    ~LinuxSystem() override;

    std::unique_ptr<SaverWindow> createWindow(int width, int height, const std::string& title,
                                              std::string& error) override;
    std::unique_ptr<OffscreenTarget> createOffscreen(int width, int height, std::string& error) override;
    TimeSource& time() override;
    bool createInstanceLock(const std::string& name) override;
    bool passwordRequired() override;
    // No screen-saver password component on Linux: locking is the desktop's business.
    std::optional<bool> verifyPassword() override { return std::nullopt; }
    void changePassword(std::int64_t) override {}
    Settings readSettings() override;
    bool runSettingsDialog(std::int64_t ownerWindow, std::string& error) override;
    void enterProgramFolder() override;
    std::FILE* createTextFile(const std::string& path) override;
    bool terminationRequested() override;
    // On battery or in the power-saver profile, from the system bus (read from the first ask on).
    bool savingPower() override;
    // After a run that SIGTERM or SIGINT ended: ends the process by that signal.
    void endByTerminationRequest() override;
    void reportError(const std::string& text) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace velmora::linux_desktop
