// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/saver_session.h"
#include "platform/saver_window.h"
#include "platform/time_source.h"

namespace velmora {

struct Settings;  // settings/settings.h: callers and ports include it

// An offscreen GL target for recordings; its context is current from creation on.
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
// platform. A facility a platform lacks answers with the harmless default given here.
class SaverSystem : public SaverSession {
public:
    // The main window with its GL context current, not shown yet; nullptr with a message.
    virtual std::unique_ptr<SaverWindow> createWindow(int /*width*/, int /*height*/, const std::string& /*title*/,
                                                      std::string& error) {
        error = "this platform has no windows";
        return nullptr;
    }
    // nullptr with a message where the platform cannot render offscreen.
    virtual std::unique_ptr<OffscreenTarget> createOffscreen(int /*width*/, int /*height*/, std::string& error) {
        error = "this platform cannot render offscreen";
        return nullptr;
    }
    virtual TimeSource& time() = 0;

    // The settings from the file the registry names; defaults when it is missing.
    virtual Settings readSettings() = 0;
    // Shows the settings dialog modally (owned by ownerWindow when it names one); false with a
    // message when it cannot be shown.
    virtual bool runSettingsDialog(std::int64_t /*ownerWindow*/, std::string& error) {
        error = "this platform has no settings dialog";
        return false;
    }

    // Makes the program's folder the working folder.
    virtual void enterProgramFolder() {}
    // Creates a text file for writing; the path is UTF-8. nullptr with errno set on failure.
    virtual std::FILE* createTextFile(const std::string& path) { return std::fopen(path.c_str(), "w"); }
    // A termination request from outside (a signal), checked every turn.
    virtual bool terminationRequested() { return false; }
    // True while the machine asks programs to save power (on battery, or a power-saving
    // profile), as last announced; asked about twice a second. No way to tell: false (mains).
    virtual bool savingPower() { return false; }
    // After the run: ends the process the way a termination request asks (by its signal, as
    // managers expect of a hack); returns when none ended the run.
    virtual void endByTerminationRequest() {}
    // Tells the user about an error; over the window when there is one.
    virtual void reportError(const std::string& text) { std::fprintf(stderr, "velmora3d: %s\n", text.c_str()); }
};

// Which window system a port with several opens its windows on.
enum class WindowSystem { Auto, X11, Wayland };

}  // namespace velmora
