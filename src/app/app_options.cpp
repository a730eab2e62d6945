#include "app/app_options.h"

#include <cerrno>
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

const char* usageText() {
    return "Usage: velmora3d [/s | /c | /p HWND | /a HWND] [options]\n"
           "  /s            run full screen until a key or mouse movement\n"
           "  /c            settings dialog (also with no arguments)\n"
           "  /p HWND       preview inside the given window\n"
           "  /a HWND       change the screen-saver password\n"
           "Options:\n"
           "  --record DIR  render the show offscreen to DIR/frame-NNNNN.png (no X server needed)\n"
           "  --size WxH    frame size for --record (default 1280x720)\n"
           "  --frames N    number of frame steps to record (default 600)\n"
           "  --fps F       simulated frame rate of --record (default 60)\n"
           "  --every K     write every K-th frame (default 1)\n"
           "  --start-utc YYYY-MM-DDTHH:MM:SSZ   wall clock of the first recorded frame\n"
           "  --trace FILE  write one JSON object per frame step\n"
           "  --hide-gl-extension NAME   treat an OpenGL extension as absent\n"
           "  --help        this text\n";
}

std::optional<AppOptions> parseAppOptions(const std::vector<std::string>& args, std::string& error) {
    AppOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.rfind("--", 0) != 0) {
            o.saverArgs.push_back(a);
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
        } else if (a == "--fps") {
            if (!value(v)) return std::nullopt;
            char* end = nullptr;
            double f = std::strtod(v.c_str(), &end);
            if (*end != '\0' || !(f >= 1 && f <= 1000)) {
                error = "--fps wants a number from 1 to 1000, not \"" + v + "\"";
                return std::nullopt;
            }
            o.fps = f;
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
