// SPDX-License-Identifier: MIT
#include "host/screen_saver.h"

namespace velmora {

// Carries out the mode the command line asks for and decides when input ends a run. Loaded
// dispatches the mode; runMode takes the instance lock first, then sets the hook flags that the
// key and mouse methods test. Keys, mouse moves, loss of focus and cursor polls all lead to
// TryClose, where the main window is closed.
void TScreenSaver::Loaded(const std::vector<std::string>& args) {
    ModeChoice choice = chooseMode(args);
    mode_ = choice.mode;
    switch (choice.mode) {
        case SaverMode::Configure:
            if (OnPropertiesRequested) {
                OnPropertiesRequested();
                platform_.requestQuit();
            } else if (!AboutString.empty() && showMessage) {
                showMessage(AboutString);
            }
            break;
        case SaverMode::ChangePassword:
            session_.changePassword(choice.window);
            platform_.requestQuit();
            break;
        case SaverMode::Preview:
            if (Options & ssoAutoAdjustFormProperties) {
                // A handle that names no window leaves nothing to draw into: end quietly.
                if (!platform_.embedInto(choice.window)) {
                    platform_.requestQuit();
                    return;
                }
            }
            if (OnPreview) OnPreview(choice.window);
            break;
        case SaverMode::Run: runMode(); break;
    }
}

void TScreenSaver::runMode() {
    // Without the lock nothing is hooked or reshaped, and HookedDeactivate stays inert because
    // instanceHeld_ is still false.
    if (!session_.createInstanceLock("GLStage::ScreenSaver")) {
        platform_.requestQuit();
        return;
    }
    instanceHeld_ = true;
    if (Options & ssoAutoAdjustFormProperties) platform_.makeFullScreenTopMost();
    if (Options & ssoAutoHookKeyboardEvents) keyHooked_ = true;
    if (Options & ssoAutoHookMouseEvents) mouseHooked_ = true;
    if (Options & ssoEnhancedMouseMoveDetection) {
        platform_.startCursorTimer(500);
        timerOn_ = true;
        // Records the starting position; otherwise a later poll would compare with (0, 0) and take
        // the difference for movement.
        PollCursor(true);
    }
    if (OnExecute) OnExecute();
    platform_.showCursor(false);
}

bool TScreenSaver::TryClose() {
    // The password dialog runs its own loop; input during it must not open a second one.
    if (closing_ || closed_) return false;
    closing_ = true;
    bool result = true;
    // The handler may veto by setting result to false, which ends the attempt before the password
    // check. closing_ must be cleared on this exit too, or later attempts would be refused.
    if (OnCloseQuery) {
        OnCloseQuery(result);
        if (!result) {
            closing_ = false;
            return false;
        }
    }
    if (session_.passwordRequired()) {
        if (auto ok = session_.verifyPassword()) result = *ok;
    }
    if (result) {
        platform_.showCursor(true);
        platform_.closeMainWindow();
        // From here on TryClose returns false at once, so further input cannot close the window
        // again.
        closed_ = true;
    }
    closing_ = false;
    return result;
}

void TScreenSaver::HookedKeyPress() {
    if (keyHooked_) TryClose();
}

void TScreenSaver::HookedMouseMove() {
    if (!mouseHooked_) return;
    // The allowance is used up, not refilled here: from 5, five moves are ignored and the sixth
    // attempts to close.
    if (MouseMoveAllowance > 0) --MouseMoveAllowance;
    else TryClose();
}

void TScreenSaver::HookedDeactivate() {
    if (mode_ == SaverMode::Run && instanceHeld_) TryClose();
}

void TScreenSaver::PollCursor(bool fromHost) {
    auto pos = platform_.cursorPos();
    if (!fromHost && pos != LastCursorPos) {
        if (TryClose() && timerOn_) {
            platform_.stopCursorTimer();
            timerOn_ = false;
        }
    }
    // Stored even after a refused attempt, so the next poll tries again only if the cursor has
    // left this position.
    LastCursorPos = pos;
}

}  // namespace velmora
