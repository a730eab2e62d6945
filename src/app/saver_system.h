// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/frame_clock.h"
#include "host/saver_window.h"
#include "settings/settings_file.h"

namespace velmora {

// An offscreen GL target for recordings.
class OffscreenTarget {
public:
    virtual ~OffscreenTarget() = default;
    virtual GlProc glProc() const = 0;
    // RGB pixels of the current frame, top row first.
    virtual void readPixels(std::vector<unsigned char>& rgb) = 0;
    // The frame just drawn is complete. A driver may queue frames until their pixels are read;
    // a target that can bounds that queue here, so memory stays flat however rarely they are.
    virtual void endFrame() {}
    // Writes 8-bit RGB (top row first) as a PNG; false with a reason in error.
    virtual bool writePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgb,
                          std::string& error) = 0;
};

// What a run needs of the operating system besides its window; one implementation per
// platform. A facility a platform lacks answers with a harmless default.
class SaverSystem {
public:
    virtual ~SaverSystem() = default;

    // The main window with its GL context current, not shown yet; nullptr with a message.
    virtual std::unique_ptr<SaverWindow> createWindow(int width, int height, const std::string& title,
                                                      std::string& error) = 0;
    // nullptr with a message where the platform cannot render offscreen.
    virtual std::unique_ptr<OffscreenTarget> createOffscreen(int width, int height, std::string& error) = 0;
    virtual TimeSource& time() = 0;

    // The named single-instance lock, held until the process ends; false when another holds it.
    virtual bool createInstanceLock(const std::string& name) = 0;
    // "ScreenSaveUsePassword" of the user.
    virtual bool passwordRequired() = 0;
    // The system's password check; nullopt when the component is missing.
    virtual std::optional<bool> verifyPassword() = 0;
    virtual void changePassword(std::int64_t parentWindow) = 0;

    // The three settings from the file the registry names; defaults when it is missing.
    virtual Settings readSettings() = 0;
    // Shows the settings dialog modally (owned by ownerWindow when it names one); false with a
    // message when it cannot be shown.
    virtual bool runSettingsDialog(std::int64_t ownerWindow, std::string& error) = 0;

    // Makes the program's folder the working folder.
    virtual void enterProgramFolder() = 0;
    // Creates a text file for writing; the path is UTF-8. nullptr with errno set on failure.
    virtual std::FILE* createTextFile(const std::string& path) { return std::fopen(path.c_str(), "w"); }
    // A termination request from outside (a signal), checked every turn.
    virtual bool terminationRequested() { return false; }
    // Tells the user about an error; over the window when there is one.
    virtual void reportError(const std::string& text) = 0;
};

}  // namespace velmora
