#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
    bool help = false;

    // Hosted mode, the screen-saver managers' convention: draw into a given window (or a test
    // window of our own) with no lock, no input watch and no cursor hiding.
    enum class Host { None, Root, WindowId, TestWindow } host = Host::None;
    std::uint64_t hostWindow = 0;
    bool showFps = false;                        // frame-rate text on, whatever the INI says
    std::optional<std::int32_t> secondsPerSite;  // overrides the INI for this run
    std::optional<std::int32_t> cameraSpeed;
    double maxFps = 0;                           // 0: no cap beyond the display's sync
    bool noFlash = false;
    std::vector<std::string> saverArgs;
};

// Which options a program takes. The Windows program knows only those that mean something
// there (no recording, no managers' hosting) and, as the system's screen-saver convention
// wants, treats every other argument as part of the screen-saver command line, whose mode
// rule then decides.
enum class OptionSet { Posix, Windows };

// Parses argv[1..]; on a bad option returns nullopt with a message in error. `environment`
// looks up XSCREENSAVER_WINDOW for --root.
std::optional<AppOptions> parseAppOptions(const std::vector<std::string>& args, std::string& error,
                                          const char* (*environment)(const char*) = nullptr,
                                          OptionSet set = OptionSet::Posix);

// "YYYY-MM-DDTHH:MM:SSZ" to seconds since the epoch.
std::optional<std::int64_t> parseUtcTimestamp(const std::string& text);

const char* usageText(OptionSet set = OptionSet::Posix);

}  // namespace velmora
