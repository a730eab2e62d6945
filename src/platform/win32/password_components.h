// SPDX-License-Identifier: MIT
#pragma once
#include <windows.h>

#include <optional>

namespace velmora::win32 {

// The system's screen-saver password check ("VerifyScreenSavePwd" of "password.cpl"), owned by
// the given window; nullopt when the component or its entry is missing.
std::optional<bool> verifyScreenSavePassword(HWND owner);

// The system's password change ("PwdChangePasswordA" of "mpr.dll", provider "SCRSAVE"); false
// when the component or its entry is missing. The entry's own result is not used.
bool changeScreenSavePassword(HWND parent);

}  // namespace velmora::win32
