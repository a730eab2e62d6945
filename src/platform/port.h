// SPDX-License-Identifier: MIT
// What a platform port fills, in one list. Each interface has its contract (and, where a port
// may lack the facility, a harmless default) in the header named:
//   saver_window.h    SaverWindow: the main window with its GL context, its input and its views
//   saver_system.h    SaverSystem: windows, offscreen targets, the clock, settings, the dialog,
//                     the reporting of errors; with SaverSession (saver_session.h): the
//                     single-instance lock and the system's password
//   time_source.h     TimeSource: monotonic seconds and a short sleep
//   registry.h        Registry, and profile_store.h ProfileStore: where the settings live
// Functions the port defines, resolved when the program is linked:
//   system_font.h     rasterizeSystemFont, rasterizeDenserSystemFont
//   image_decoder.h   decodeJpeg
//   assets.h          embeddedAsset (or cmake/Embed.cmake's generated code)
//   locale_time.h     localTimeOf, localeTextToHud, localeCountsTwelveHours
//   background_work.h BackgroundWork
//   createSaverSystem below, where the port's program starts in the portable app/main.cpp
//                     (Windows has its own WinMain in win32/).
// src/platform/null is the smallest port: a simulated clock, a memory registry and settings
// store, and a window with no screen; the tests and the recorder run on it.
#pragma once
#include <memory>

#include "platform/assets.h"
#include "platform/background_work.h"
#include "platform/image_decoder.h"
#include "platform/locale_time.h"
#include "platform/profile_store.h"
#include "platform/registry.h"
#include "platform/saver_session.h"
#include "platform/saver_system.h"
#include "platform/saver_window.h"
#include "platform/system_font.h"
#include "platform/time_source.h"

namespace velmora {

// The system of the port the program links, for the window system asked for (ports with a
// single one ignore it). Never nullptr.
std::unique_ptr<SaverSystem> createSaverSystem(WindowSystem windowSystem);

}  // namespace velmora
