// SPDX-License-Identifier: MIT
#pragma once
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "content/earth_turn.h"
#include "settings/settings.h"
#include "show/show_state.h"

namespace velmora {

// What start-up takes from its surroundings; everything OS-bound is handed in.
struct StartupEnv {
    bool combinerAvailable = true;
    Settings settings;
    std::function<std::span<const std::byte>(std::string_view)> assets;
    // The run-time raster of the declared system font ("MS Sans Serif", bold, 12 pixels).
    std::function<BitmapFont()> systemFont;
    std::string localTimeText;
    UtcTime utc;
    std::string campaignUrl = "https://velmora.example/";
};

constexpr Color kHudTint{0.90f, 0.91f, 0.98f, 1.0f};
constexpr int kFirstSite = 13;
constexpr double kCameraStartOffset = 116;

// Binds the declared HUD objects to their handles (both branches need them).
void bindDeclaredHandles(MainForm& form);

// The main form's creation handler: the preview branch swaps two sprites; the full branch
// builds the run-time scene and the show state.
void FormCreate(MainForm& form, const StartupEnv& env);

}  // namespace velmora
