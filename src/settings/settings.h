// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>

namespace velmora {

// Degrees of orbit per second at full speed for each step of CameraSpeed.
inline constexpr std::int32_t kOrbitRatePerSpeed = 4;

// How the HUD clock reads: the locale's long time format, or a fixed 24- or 12-hour form.
enum class ClockFormat : std::int32_t { Locale = 0, H24 = 1, H12 = 2 };

// The sky the globe is lit by: the designed sun on the equator, or the real Sun of the date.
enum class SkyMode : std::int32_t { Classic = 0, Real = 1 };

// The user settings, as read from the file (and overridden by a run's flags).
struct Settings {
    bool showFPS = false;
    std::int32_t showSeconds = 10;
    std::int32_t cameraSpeed = 1;
    std::int32_t orbitRate = 1 * kOrbitRatePerSpeed;  // cameraSpeed * kOrbitRatePerSpeed
    // Several monitors: 0 the show on each, 1 on the primary one only, 2 one view across all.
    std::int32_t monitors = 0;
    // Frames per second at most; 0 is the display's refresh rate.
    std::int32_t maxFps = 0;
    bool noFlash = false;
    ClockFormat clockFormat = ClockFormat::Locale;
    bool burnInCare = false;
    SkyMode sky = SkyMode::Classic;
};

}  // namespace velmora
