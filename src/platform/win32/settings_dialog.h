// SPDX-License-Identifier: MIT
#pragma once
#include <windows.h>

#include <cstddef>
#include <functional>
#include <span>
#include <string>

#include "platform/profile_store.h"
#include "settings/settings_place.h"

namespace velmora::win32 {

// What the settings dialog needs from the program. Texts and paths are UTF-8.
struct SettingsDialogEnv {
    std::string title;
    std::string campaignUrl;
    std::span<const std::byte> picture;    // the 120 x 184 JPEG; empty leaves the panel blank
    std::span<const std::byte> densePicture;  // the same at 240 x 368, shown from 144 DPI on
    SettingsPlace place;  // where the file is, and keeping its path
    std::function<bool(const std::string&)> fileExists;
    ProfileStore* store = nullptr;
    // The window that asked for the dialog (the display settings' "/c:HWND"): the dialog is
    // owned by it, keeps it disabled while open, is centred on it and closes if it goes away.
    // Null, or a handle that names no window, gives an ordinary dialog centred on the screen.
    HWND owner = nullptr;
};

// Shows the dialog modally (resource IDD_SETTINGS) and returns when it closes: IDOK after a
// successful Save, IDCANCEL otherwise, -1 when it could not be shown. A Save that cannot write
// shows "Unable to write to <path>" and keeps the dialog open with the user's choices.
INT_PTR runSettingsDialog(HINSTANCE instance, const SettingsDialogEnv& env);

}  // namespace velmora::win32
