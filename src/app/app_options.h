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
    std::vector<std::string> saverArgs;
};

// Parses argv[1..]; on a bad option returns nullopt with a message in error.
std::optional<AppOptions> parseAppOptions(const std::vector<std::string>& args, std::string& error);

// "YYYY-MM-DDTHH:MM:SSZ" to seconds since the epoch.
std::optional<std::int64_t> parseUtcTimestamp(const std::string& text);

const char* usageText();

}  // namespace velmora
