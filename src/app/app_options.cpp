#include "app/app_options.h"

#include "host/command_line.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <iterator>
#include <cstdio>
#include <cstdlib>

namespace velmora {

namespace {

bool parseLong(const std::string& s, long lo, long hi, long& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s.c_str(), &end, 10);
    if (errno || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

// Days from 1970-01-01 for a proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

}  // namespace

std::optional<std::int64_t> parseUtcTimestamp(const std::string& t) {
    int y, mo, d, h, mi, s;
    char tail = 0;
    if (t.size() != 20 || std::sscanf(t.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 7 ||
        tail != 'Z')
        return std::nullopt;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59 || h < 0 || mi < 0 || s < 0)
        return std::nullopt;
    return daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400 + h * 3600 + mi * 60 + s;
}

const char* usageText(OptionSet set) {
    if (set == OptionSet::Windows)
        return "Usage: Velmora3D.scr [/s | /c[:HWND] | /p HWND | /a HWND] [options]\n"
               "  /s            run full screen until a key or mouse movement\n"
               "  /c            settings dialog (also with no arguments); /c:HWND or /c HWND\n"
               "                makes it modal to that window\n"
               "  /p HWND       preview inside the given window\n"
               "  /a HWND       change the screen-saver password\n"
               "Options:\n"
               "  --fps         show the frame rate\n"
               "  --seconds-per-site N   seconds at each site (overrides the settings file)\n"
               "  --camera-speed N       orbit speed factor (overrides the settings file)\n"
               "  --max-fps N   draw at most N frames per second\n"
               "  --no-flash    keep the sun and site flares calm\n"
               "  --trace FILE  write one JSON object per frame step\n"
               "  --hide-gl-extension NAME   treat an OpenGL extension as absent\n"
               "  --help        this text\n";
    return "Usage: velmora3d [--root | --window-id ID | /s | /c | /p WINDOW] [options]\n"
           "  /s            run full screen until a key or mouse movement\n"
           "  /c            settings dialog (also with no arguments)\n"
           "  /p WINDOW     preview inside the given X window (decimal or 0x-hex id)\n"
           "  /a WINDOW     change the screen-saver password (none on Linux: ends at once)\n"
           "Options:\n"
           "  --record DIR  render the show offscreen to DIR/frame-NNNNN.png (no X server needed)\n"
           "  --size WxH    frame size for --record (default 1280x720)\n"
           "  --frames N    number of frame steps to record (default 600)\n"
           "  --fps F       simulated frame rate of --record (default 60)\n"
           "  --every K     write every K-th frame (default 1)\n"
           "  --start-utc YYYY-MM-DDTHH:MM:SSZ   wall clock of the first recorded frame\n"
           "  --trace FILE  write one JSON object per frame step\n"
           "  --hide-gl-extension NAME   treat an OpenGL extension as absent\n"
           "Screen-saver managers (one or two leading dashes):\n"
           "  --root        draw into the window named by $XSCREENSAVER_WINDOW\n"
           "  --window-id ID   draw into the given X window (decimal or 0x-hex)\n"
           "  --window      a 1280x720 window of its own\n"
           "  --fps         show the frame rate (with a number after it: the --record rate)\n"
           "  --seconds-per-site N   seconds at each site (overrides the settings file)\n"
           "  --camera-speed N       orbit speed factor (overrides the settings file)\n"
           "  --max-fps N   draw at most N frames per second\n"
           "  --no-flash    keep the sun and site flares calm\n"
           "  --help        this text\n";
}

std::optional<AppOptions> parseAppOptions(const std::vector<std::string>& args, std::string& error,
                                          const char* (*environment)(const char*), OptionSet set) {
    AppOptions o;
    // Managers pass their flags with one dash; only these names are taken that way, so the
    // screen-saver modes ("-s", "-c", "-p 123") keep their meaning.
    static const char* const kSingleDash[] = {"-root", "-window-id", "-window", "-fps", "-seconds-per-site",
                                              "-camera-speed", "-max-fps", "-no-flash"};
    static const char* const kWindowsOptions[] = {"--help",    "--fps",      "--seconds-per-site", "--camera-speed",
                                                  "--max-fps", "--no-flash", "--trace",
                                                  "--hide-gl-extension"};
    const bool windows = set == OptionSet::Windows;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i];
        if (!windows)
            for (const char* name : kSingleDash)
                if (a == name) a = "-" + a;
        bool ours = a.rfind("--", 0) == 0;
        if (ours && windows)
            ours = std::find(std::begin(kWindowsOptions), std::end(kWindowsOptions), a) != std::end(kWindowsOptions);
        if (!ours) {
            o.saverArgs.push_back(a);
            continue;
        }
        if (windows && a == "--fps") {
            o.showFps = true;  // no recording here, so never a rate
            continue;
        }
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help") {
            o.help = true;
        } else if (a == "--record") {
            if (!value(v)) return std::nullopt;
            o.recordDir = v;
        } else if (a == "--size") {
            if (!value(v)) return std::nullopt;
            long w = 0, h = 0;
            auto x = v.find('x');
            if (x == std::string::npos || !parseLong(v.substr(0, x), 16, 8192, w) ||
                !parseLong(v.substr(x + 1), 16, 8192, h)) {
                error = "--size wants WxH between 16 and 8192, not \"" + v + "\"";
                return std::nullopt;
            }
            o.width = static_cast<int>(w);
            o.height = static_cast<int>(h);
            o.sizeGiven = true;
        } else if (a == "--frames") {
            if (!value(v)) return std::nullopt;
            if (!parseLong(v, 1, 100000000, o.frames)) {
                error = "--frames wants a positive number, not \"" + v + "\"";
                return std::nullopt;
            }
        } else if (a == "--every") {
            if (!value(v)) return std::nullopt;
            if (!parseLong(v, 1, 100000000, o.every)) {
                error = "--every wants a positive number, not \"" + v + "\"";
                return std::nullopt;
            }
        } else if (a == "--fps" || a == "--record-fps") {
            // "--fps" alone is the managers' frame-rate flag; followed by a number, the rate of
            // --record.
            bool numberFollows = i + 1 < args.size() && !args[i + 1].empty() &&
                                 (std::isdigit(static_cast<unsigned char>(args[i + 1][0])) || args[i + 1][0] == '.');
            if (a == "--fps" && !numberFollows) {
                o.showFps = true;
                continue;
            }
            if (!value(v)) return std::nullopt;
            char* end = nullptr;
            double f = std::strtod(v.c_str(), &end);
            if (*end != '\0' || !(f >= 1 && f <= 1000)) {
                error = a + " wants a number from 1 to 1000, not \"" + v + "\"";
                return std::nullopt;
            }
            o.fps = f;
        } else if (a == "--root") {
            o.host = AppOptions::Host::Root;
            const char* w = environment ? environment("XSCREENSAVER_WINDOW") : nullptr;
            std::int64_t id = w ? parseHandle(w, -1) : -1;
            if (id <= 0) {
                error = "--root needs XSCREENSAVER_WINDOW to name a window";
                return std::nullopt;
            }
            o.hostWindow = static_cast<std::uint64_t>(id);
        } else if (a == "--window-id") {
            if (!value(v)) return std::nullopt;
            std::int64_t id = parseHandle(v, -1);
            if (id <= 0) {
                error = "--window-id wants a window id, not \"" + v + "\"";
                return std::nullopt;
            }
            o.host = AppOptions::Host::WindowId;
            o.hostWindow = static_cast<std::uint64_t>(id);
        } else if (a == "--window") {
            o.host = AppOptions::Host::TestWindow;
        } else if (a == "--seconds-per-site" || a == "--camera-speed") {
            if (!value(v)) return std::nullopt;
            long n = 0;
            // Positive and small enough that four times the speed stays a 32-bit number.
            if (!parseLong(v, 1, 100000, n)) {
                error = a + " wants a number from 1 to 100000, not \"" + v + "\"";
                return std::nullopt;
            }
            (a == "--camera-speed" ? o.cameraSpeed : o.secondsPerSite) = static_cast<std::int32_t>(n);
        } else if (a == "--max-fps") {
            if (!value(v)) return std::nullopt;
            char* end = nullptr;
            double f = std::strtod(v.c_str(), &end);
            if (*end != '\0' || !(f >= 1 && f <= 1000)) {
                error = "--max-fps wants a number from 1 to 1000, not \"" + v + "\"";
                return std::nullopt;
            }
            o.maxFps = f;
        } else if (a == "--no-flash") {
            o.noFlash = true;
        } else if (a == "--start-utc") {
            if (!value(v)) return std::nullopt;
            o.startUtc = parseUtcTimestamp(v);
            if (!o.startUtc) {
                error = "--start-utc wants YYYY-MM-DDTHH:MM:SSZ, not \"" + v + "\"";
                return std::nullopt;
            }
        } else if (a == "--trace") {
            if (!value(v)) return std::nullopt;
            o.traceFile = v;
        } else if (a == "--hide-gl-extension") {
            if (!value(v)) return std::nullopt;
            if (!o.hiddenExtensions.empty()) o.hiddenExtensions += ' ';
            o.hiddenExtensions += v;
        } else {
            error = "unknown option " + a;
            return std::nullopt;
        }
    }
    return o;
}

}  // namespace velmora
