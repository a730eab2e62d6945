// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/command_line.h"
#include "platform/saver_session.h"

namespace velmora {

// What the host does to the main window and the run's loop; the lock and the password come
// from the system's SaverSession.
class SaverPlatform {
public:
    virtual ~SaverPlatform() = default;
    virtual void showCursor(bool show) = 0;
    virtual std::pair<int, int> cursorPos() = 0;
    // Makes the main window a child of the preview window at (0, 0) with its size; false when
    // the handle names no window.
    virtual bool embedInto(std::int64_t previewWindow) = 0;
    virtual void makeFullScreenTopMost() = 0;
    virtual void startCursorTimer(int intervalMs) = 0;
    virtual void stopCursorTimer() = 0;
    virtual void closeMainWindow() = 0;
    virtual void requestQuit() = 0;
};

enum TScreenSaverOption : std::uint8_t {
    ssoAutoAdjustFormProperties = 1,
    ssoAutoHookKeyboardEvents = 2,
    ssoAutoHookMouseEvents = 4,
    ssoEnhancedMouseMoveDetection = 8,
};

// The screen-saver host: reads the command line while the main window is built, reshapes it
// for the mode and watches input in run mode.
class TScreenSaver {
public:
    TScreenSaver(SaverPlatform& platform, SaverSession& session) : platform_(platform), session_(session) {}

    std::uint8_t Options = ssoAutoAdjustFormProperties | ssoAutoHookKeyboardEvents | ssoEnhancedMouseMoveDetection;
    bool HonourWindowsPassword = true;
    std::string AboutString;
    std::function<void()> OnPropertiesRequested;
    std::function<void()> OnExecute;
    std::function<void(std::int64_t)> OnPreview;
    std::function<void(bool&)> OnCloseQuery;
    // Shows AboutString when configure mode has no handler.
    std::function<void(const std::string&)> showMessage;

    // The loaded step: chooses and carries out the mode.
    void Loaded(const std::vector<std::string>& args);

    bool TryClose();
    void HookedKeyPress();
    void HookedMouseMove();
    // Another program took the focus in run mode: typing would reach it behind the saver, so
    // this is a close attempt like a key (password check included). Nothing in other modes.
    void HookedDeactivate();
    // fromHost: the direct call at run-mode start, which only records the position.
    void PollCursor(bool fromHost);

    SaverMode mode() const { return mode_; }
    bool keyboardHooked() const { return keyHooked_; }
    bool mouseHooked() const { return mouseHooked_; }
    bool ownsInstance() const { return instanceHeld_; }
    std::int32_t MouseMoveAllowance = 5;
    std::pair<int, int> LastCursorPos{0, 0};

private:
    void runMode();
    SaverPlatform& platform_;
    SaverSession& session_;
    SaverMode mode_ = SaverMode::Configure;
    bool keyHooked_ = false, mouseHooked_ = false, timerOn_ = false;
    bool instanceHeld_ = false;
    bool closing_ = false;   // an attempt is under way
    bool closed_ = false;
};

}  // namespace velmora
