// SPDX-License-Identifier: MIT
#include "app/app_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>

namespace velmora {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Days from 1970-01-01 for a proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

int daysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : kDays[m - 1];
}

// The digits at [at, at + count) of t as a number; -1 unless all of them are digits.
int fixedDigits(const std::string& t, std::size_t at, std::size_t count) {
    int v = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!isDigit(t[i])) return -1;
        v = v * 10 + (t[i] - '0');
    }
    return v;
}

// Whether the argument after "--fps" is meant as its rate. Anything but another option or a
// screen-saver mode argument ("/s", "-p") is, so "-1", "nan" or "" is reported as a bad rate
// instead of being taken as a mode that starts the saver.
bool isRateAttempt(const std::string& next) {
    if (next.empty()) return true;
    if (next[0] == '/') return false;
    if (next[0] == '-') return next.size() >= 2 && (isDigit(next[1]) || next[1] == '.');
    return true;
}

}  // namespace

std::optional<std::int64_t> parseFlagInteger(std::string_view text, std::int64_t lo, std::int64_t hi, bool hex) {
    std::size_t i = 0;
    const bool negative = lo < 0 && !text.empty() && text[0] == '-';
    if (negative) i = 1;
    if (i >= text.size()) return std::nullopt;
    std::uint64_t base = 10;
    if (hex && text.size() - i > 2 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    std::uint64_t v = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        std::uint64_t d;
        if (isDigit(c))
            d = static_cast<std::uint64_t>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = static_cast<std::uint64_t>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = static_cast<std::uint64_t>(c - 'A' + 10);
        else
            return std::nullopt;
        if (v > (std::numeric_limits<std::uint64_t>::max() - d) / base) return std::nullopt;
        v = v * base + d;
    }
    if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    const std::int64_t n = negative ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
    if (n < lo || n > hi) return std::nullopt;
    return n;
}

std::optional<double> parseFlagNumber(std::string_view text, double lo, double hi) {
    // Plain decimals only: strtod would also take blanks, signs, exponents, "nan" and "inf",
    // and reads the decimal point of the user's locale.
    std::size_t digits = 0, points = 0;
    for (char c : text) {
        if (isDigit(c)) ++digits;
        else if (c == '.') ++points;
        else return std::nullopt;
    }
    if (digits == 0 || points > 1) return std::nullopt;
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v) || v < lo || v > hi)
        return std::nullopt;
    return v;
}

std::optional<std::int64_t> parseUtcTimestamp(const std::string& t) {
    // Exactly "YYYY-MM-DDTHH:MM:SSZ": digits where digits belong, nothing around them.
    if (t.size() != 20 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':' || t[19] != 'Z')
        return std::nullopt;
    const int y = fixedDigits(t, 0, 4), mo = fixedDigits(t, 5, 2), d = fixedDigits(t, 8, 2);
    const int h = fixedDigits(t, 11, 2), mi = fixedDigits(t, 14, 2);
    int s = fixedDigits(t, 17, 2);
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > daysInMonth(y, mo) || h < 0 || h > 23 || mi < 0 || mi > 59 ||
        s < 0 || s > 60)
        return std::nullopt;
    if (s == 60) {
        // A leap second is inserted only as 23:59:60 on a month's last day. The epoch count has
        // no room for it, so it reads as the second before, as the system clock shows it.
        if (h != 23 || mi != 59 || d != daysInMonth(y, mo)) return std::nullopt;
        s = 59;
    }
    return daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400 + h * 3600 + mi * 60 + s;
}

namespace {

// The lines both programs print alike.
constexpr const char* kShowOptionLines =
    "  --seconds-per-site N   seconds at each site (overrides the settings file)\n"
    "  --camera-speed N       orbit speed factor (overrides the settings file)\n"
    "  --max-fps N   draw at most N frames per second (0: no cap; default: the\n"
    "                display's refresh rate when swaps do not wait for it)\n"
    "  --no-flash    keep the sun and site flares calm\n"
    "  --monitors each|primary|span   the show on every monitor, the primary one only,\n"
    "                or one view across all (overrides the settings file)\n";
constexpr const char* kDiagnosticLines =
    "  --trace FILE  write one JSON object per frame step\n"
    "  --hide-gl-extension NAME   treat an OpenGL extension as absent\n";
constexpr const char* kHelpLine = "  --help        this text\n";

}  // namespace

const char* usageText(OptionSet set) {
    static const std::string windowsText = std::string(
        "Usage: Velmora3D.scr [/s | /c[:HWND] | /p HWND | /a HWND] [options]\n"
        "  /s            run full screen until a key or mouse movement\n"
        "  /c            settings dialog (also with no arguments); /c:HWND or /c HWND\n"
        "                makes it modal to that window\n"
        "  /p HWND       preview inside the given window\n"
        "  /a HWND       change the screen-saver password\n"
        "Options:\n"
        "  --fps         show the frame rate\n") +
        kShowOptionLines + kDiagnosticLines + kHelpLine;
    static const std::string posixText = std::string(
        "Usage: velmora3d [--root | --window-id ID | /s | /c | /p WINDOW] [options]\n"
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
        "  --start-utc YYYY-MM-DDTHH:MM:SSZ   wall clock of the first recorded frame\n") +
        kDiagnosticLines +
        "  --monitors-layout WxH+X+Y,...   --record: monitors of the frame (the first is primary)\n"
        "  --dpi N       --record: the monitors' dots per inch (96 is scale 1)\n"
        "Screen-saver managers (one or two leading dashes):\n"
        "  --root        draw into the window named by $XSCREENSAVER_WINDOW, without it on the\n"
        "                root window (the virtual root where the desktop sets one)\n"
        "  --window-id ID   draw into the given X window (decimal or 0x-hex)\n"
        "  --window      a 1280x720 window of its own\n"
        "  --wallpaper   the desktop's wallpaper on every monitor (Wayland layer shell), until SIGTERM\n"
        "  --platform x11|wayland   the window system (default: Wayland where WAYLAND_DISPLAY answers)\n"
        "  --fps         show the frame rate (with a number after it: the --record rate)\n" +
        kShowOptionLines + kHelpLine;
    return (set == OptionSet::Windows ? windowsText : posixText).c_str();
}

std::optional<AppOptions> parseAppOptions(const std::vector<std::string>& args, std::string& error,
                                          const char* (*environment)(const char*), OptionSet set) {
    AppOptions o;
    // Managers pass their flags with one dash; only these names are taken that way, so the
    // screen-saver modes ("-s", "-c", "-p 123") keep their meaning.
    static const char* const kSingleDash[] = {"-root", "-window-id", "-window", "-fps", "-seconds-per-site",
                                              "-camera-speed", "-max-fps", "-no-flash", "-monitors"};
    static const char* const kWindowsOptions[] = {"--help",    "--fps",      "--seconds-per-site", "--camera-speed",
                                                  "--max-fps", "--no-flash", "--trace",
                                                  "--hide-gl-extension", "--monitors"};
    const bool windows = set == OptionSet::Windows;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& given = args[i];
        std::string a = given;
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
        std::string v;
        auto value = [&] {
            if (i + 1 >= args.size()) {
                error = given + " needs a value";
                return false;
            }
            v = args[++i];
            return true;
        };
        auto bad = [&](const std::string& wants) {
            error = given + " wants " + wants + ", not \"" + v + "\"";
            return std::nullopt;
        };
        auto integer = [&](std::int64_t lo, std::int64_t hi) {
            return parseFlagInteger(v, lo, hi);
        };
        auto range = [](std::int64_t lo, std::int64_t hi) {
            return "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
        };
        if (a == "--help") {
            o.help = true;
        } else if (a == "--record") {
            if (!value()) return std::nullopt;
            if (v.empty()) return bad("a folder");
            o.recordDir = v;
        } else if (a == "--size") {
            if (!value()) return std::nullopt;
            const std::size_t x = v.find('x');
            const auto w = x == std::string::npos ? std::nullopt : parseFlagInteger(std::string_view(v).substr(0, x), 16, 8192);
            const auto h = x == std::string::npos ? std::nullopt : parseFlagInteger(std::string_view(v).substr(x + 1), 16, 8192);
            if (!w || !h) return bad("WxH, each from 16 to 8192");
            o.width = static_cast<int>(*w);
            o.height = static_cast<int>(*h);
            o.sizeGiven = true;
        } else if (a == "--frames" || a == "--every") {
            if (!value()) return std::nullopt;
            const auto n = integer(1, 100000000);
            if (!n) return bad(range(1, 100000000));
            (a == "--frames" ? o.frames : o.every) = static_cast<long>(*n);
        } else if (a == "--fps" || a == "--record-fps") {
            // "--fps" alone is the managers' frame-rate flag; followed by a number, the rate of
            // --record.
            if (a == "--fps" && (i + 1 >= args.size() || !isRateAttempt(args[i + 1]))) {
                o.showFps = true;
                continue;
            }
            if (!value()) return std::nullopt;
            const auto f = parseFlagNumber(v, 1, 1000);
            if (!f) return bad("a number from 1 to 1000");
            o.fps = *f;
        } else if (a == "--root") {
            // A manager names its window in the variable; without it, the root window.
            o.host = AppOptions::Host::Root;
            const char* w = environment ? environment("XSCREENSAVER_WINDOW") : nullptr;
            if (w && *w) {
                const auto id = parseFlagInteger(w, 1, std::numeric_limits<std::int64_t>::max(), true);
                if (!id) {
                    error = std::string("XSCREENSAVER_WINDOW does not name a window: \"") + w + "\"";
                    return std::nullopt;
                }
                o.hostWindow = static_cast<std::uint64_t>(*id);
            }
        } else if (a == "--window-id") {
            if (!value()) return std::nullopt;
            const auto id = parseFlagInteger(v, 1, std::numeric_limits<std::int64_t>::max(), true);
            if (!id) return bad("a window id (decimal or 0x-hex)");
            o.host = AppOptions::Host::WindowId;
            o.hostWindow = static_cast<std::uint64_t>(*id);
        } else if (a == "--window") {
            o.host = AppOptions::Host::TestWindow;
        } else if (a == "--wallpaper") {
            o.host = AppOptions::Host::Wallpaper;
        } else if (a == "--platform") {
            if (!value()) return std::nullopt;
            if (v == "x11")
                o.platform = AppOptions::Platform::X11;
            else if (v == "wayland")
                o.platform = AppOptions::Platform::Wayland;
            else
                return bad("x11 or wayland");
        } else if (a == "--seconds-per-site" || a == "--camera-speed") {
            if (!value()) return std::nullopt;
            // Positive and small enough that four times the speed stays a 32-bit number.
            const auto n = integer(1, 100000);
            if (!n) return bad(range(1, 100000));
            (a == "--camera-speed" ? o.cameraSpeed : o.secondsPerSite) = static_cast<std::int32_t>(*n);
        } else if (a == "--max-fps") {
            if (!value()) return std::nullopt;
            const auto f = parseFlagNumber(v, 0, 1000);
            // 0 turns the cap off; a cap below one frame a second is no cap anyone wants.
            if (!f || (*f > 0 && *f < 1)) return bad("0 (no cap) or a number from 1 to 1000");
            o.maxFps = *f;
        } else if (a == "--no-flash") {
            o.noFlash = true;
        } else if (a == "--monitors") {
            if (!value()) return std::nullopt;
            o.monitors = monitorsModeFromName(v);
            if (!o.monitors) return bad("each, primary or span");
        } else if (a == "--monitors-layout") {
            if (!value()) return std::nullopt;
            o.monitorsLayout = parseMonitorsLayout(v, error);
            if (!o.monitorsLayout) return std::nullopt;
        } else if (a == "--dpi") {
            if (!value()) return std::nullopt;
            const auto dpi = integer(24, 960);
            if (!dpi) return bad(range(24, 960));
            o.dpi = static_cast<double>(*dpi);
        } else if (a == "--start-utc") {
            if (!value()) return std::nullopt;
            o.startUtc = parseUtcTimestamp(v);
            if (!o.startUtc) return bad("a real UTC time as YYYY-MM-DDTHH:MM:SSZ (years 0001 to 9999)");
        } else if (a == "--trace") {
            if (!value()) return std::nullopt;
            if (v.empty()) return bad("a file");
            o.traceFile = v;
        } else if (a == "--hide-gl-extension") {
            if (!value()) return std::nullopt;
            if (!o.hiddenExtensions.empty()) o.hiddenExtensions += ' ';
            o.hiddenExtensions += v;
        } else {
            // Never passed on to the mode choice here: a mistyped option must not start the saver.
            error = "unknown option " + given;
            return std::nullopt;
        }
    }
    return o;
}

}  // namespace velmora
