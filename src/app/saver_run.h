// SPDX-License-Identifier: MIT
#pragma once
#include <string>

#include "app/app_options.h"
#include "platform/saver_system.h"
#include "settings/settings.h"

namespace velmora {

constexpr const char* kSaverTitle = "Velmora 3D Screensaver";
// The main window's declared size, which it keeps until the mode reshapes it.
constexpr int kFormWidth = 652, kFormHeight = 522;
// The window of our own that --window opens.
constexpr int kTestWindowWidth = 1280, kTestWindowHeight = 720;

// The whole program after its arguments are parsed, the same on every platform: the
// screen-saver modes and hosted mode in a window of the platform's, or a recording offscreen.
// Returns the exit status.
int runSaver(const AppOptions& o, SaverSystem& system, const std::string& campaignUrl);

}  // namespace velmora
