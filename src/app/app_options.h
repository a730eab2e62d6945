// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/option_table.h"
#include "host/screen_views.h"
#include "platform/saver_system.h"
#include "scene/gl/gl_caps.h"

namespace velmora {

// Our own long options ("--name"); everything else is the screen-saver command line.
struct AppOptions {
    std::optional<std::string> recordDir;
    int width = 1280, height = 720;
    bool sizeGiven = false;
    long frames = 600;
    double fps = 60;
    std::optional<std::int64_t> startUtc;  // seconds since the epoch
    long every = 1;
    std::optional<std::string> traceFile;
    std::string hiddenExtensions;
    int glSamples = kAutoSamples;  // --gl-samples: per pixel at the globe's edge
    bool help = false;
    bool version = false;

    // Hosted mode, the screen-saver managers' convention: draw into a given window (or a test
    // window of our own) with no lock, no input watch and no cursor hiding.
    // --wallpaper: behind every window on every monitor, until a termination signal.
    enum class Host { None, Root, WindowId, TestWindow, Wallpaper } host = Host::None;
    std::uint64_t hostWindow = 0;                // Root: 0 for the root window itself
    // Frames per second at most. Unset: the display's refresh rate when swaps do not wait for
    // it (software rendering, no swap control); 0: no cap at all.
    std::optional<double> maxFps;
    // --record only: the monitors the frame is divided into, and their dots per inch.
    std::optional<std::vector<MonitorRect>> monitorsLayout;
    std::optional<double> dpi;
    // Settings of the file that this run's flags override, in the order given.
    struct SettingOverride {
        const SettingKey* key;
        std::int32_t value;
    };
    std::vector<SettingOverride> settingOverrides;
    // The value the flags give a setting (the last one given), or nullopt.
    std::optional<std::int32_t> setting(const SettingKey& key) const;
    std::vector<std::string> saverArgs;
    // The window system on Linux: Wayland where WAYLAND_DISPLAY answers, else X11, unless forced.
    using Platform = WindowSystem;
    Platform platform = Platform::Auto;
};

// Parses argv[1..]; on a bad option returns nullopt with a message in error. `environment`
// looks up XSCREENSAVER_WINDOW for --root.
std::optional<AppOptions> parseAppOptions(const std::vector<std::string>& args, std::string& error,
                                          const char* (*environment)(const char*) = nullptr,
                                          OptionSet set = OptionSet::Posix);

// The settings of a run: the file's, then the run's flags on top.
Settings runSettings(const Settings& fromFile, const AppOptions& o);

// "YYYY-MM-DDTHH:MM:SSZ" to seconds since the epoch: a real date of the years 0001 to 9999 and
// a real time of day, nothing before or after it. A leap second (23:59:60 on a month's last
// day) reads as 23:59:59.
std::optional<std::int64_t> parseUtcTimestamp(const std::string& text);

// The number parsers of every flag: the whole text is the number, with no blanks, no '+', a
// '-' only where the range has negative numbers, "0x" hexadecimal only where hex is asked for
// (window ids), and the value within [lo, hi].
std::optional<std::int64_t> parseFlagInteger(std::string_view text, std::int64_t lo, std::int64_t hi, bool hex = false);
// Plain decimals ("30", "29.97", ".5"): no exponent, "nan" or "inf", a finite value in [lo, hi].
std::optional<double> parseFlagNumber(std::string_view text, double lo, double hi);

}  // namespace velmora
