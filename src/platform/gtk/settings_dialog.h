// SPDX-License-Identifier: MIT
#pragma once
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/profile_store.h"
#include "settings/settings_place.h"

namespace velmora::gtk {

// What the settings dialog needs from the program.
struct SettingsDialogEnv {
    std::string campaignUrl;
    std::span<const std::byte> picture;             // the 120 x 184 JPEG
    std::span<const std::byte> densePicture;        // the same at 240 x 368, for GDK scale 2
    SettingsPlace place;                            // where the file is, and keeping its path
    std::function<bool(const std::string&)> fileExists;
    ProfileStore* store = nullptr;
    std::string_view notices;                       // shown by the Credits button; none when empty
    int* endedBySignal = nullptr;                   // set to SIGTERM or SIGINT when one ended it, else 0
};

// Shows the settings dialog modally and returns when it closes; SIGTERM and SIGINT close it
// like Cancel, writing nothing. Returns false with a message in error when it cannot be shown
// (no display).
bool runSettingsDialog(const SettingsDialogEnv& env, std::string& error);

}  // namespace velmora::gtk
