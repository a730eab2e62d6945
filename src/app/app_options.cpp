// SPDX-License-Identifier: MIT
#include "app/app_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>

#include "host/frame_size.h"

namespace velmora {

namespace {

// Turns the program's argument list into an AppOptions record, or into an error message and no
// record. The argument parser looks each word up in an option table, reads its value with the
// strict number and time readers, and stores the result in one switch. Those readers take the
// whole text or nothing and return an empty optional on failure, so the caller words the message.
// Setting options are not applied while parsing: they are queued in order, and runSettings later
// lays them over the settings from the file. The frame size is checked last, once every option is
// known.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Days from 1970-01-01 for a proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // The year is counted from March, so January and February belong to the year before and a leap
    // day falls at the end of its year.
    y -= m <= 2;
    // Division truncates toward zero, so a negative year is shifted by 399 first to round down to
    // its 400-year era.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // (153 * months since March + 2) / 5 is the number of days before the month: April gives 155 /
    // 5 = 31, May 308 / 5 = 61. For March the unsigned sum wraps round to 0 as intended.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
    // 2024-03-20: era 5, year 24 of it, day 19, so 730485 + 8785 - 719468 = 19802.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The month indexes the table unchecked, so the caller must have made sure it is 1 to 12.
int daysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : kDays[m - 1];
}

// The digits at [at, at + count) of t as a number; -1 unless all of them are digits.
int fixedDigits(const std::string& t, std::size_t at, std::size_t count) {
    // Nothing here checks the length of t; the caller must know that at + count lies within it.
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
    // An empty argument has no first character to look at, so it is settled before the tests
    // below.
    if (next.empty()) return true;
    if (next[0] == '/') return false;
    // "-.5" and "-1" count as rates, while "-p" and a lone "-" do not.
    if (next[0] == '-') return next.size() >= 2 && (isDigit(next[1]) || next[1] == '.');
    return true;
}

}  // namespace

// Takes bare digits, a minus only where lo is negative, and a 0x prefix only where hex is set;
// blanks and a plus sign fail. Both bounds are inclusive.
std::optional<std::int64_t> parseFlagInteger(std::string_view text, std::int64_t lo, std::int64_t hi, bool hex) {
    std::size_t i = 0;
    // With lo at 0 or above the minus is not skipped, so "-5" fails in the digit loop.
    const bool negative = lo < 0 && !text.empty() && text[0] == '-';
    if (negative) i = 1;
    // Refuses both an empty text and a minus with nothing after it.
    if (i >= text.size()) return std::nullopt;
    std::uint64_t base = 10;
    // At least one character must follow the prefix. A bare "0x" stays decimal and fails at the x.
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
        // Tests before multiplying, because unsigned arithmetic would wrap silently and a huge
        // number could land back inside the range.
        if (v > (std::numeric_limits<std::uint64_t>::max() - d) / base) return std::nullopt;
        v = v * base + d;
    }
    // Keeps the cast and the negation below from overflowing. It also means the lowest 64-bit
    // value itself is refused, whatever lo is.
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
    // Refuses "", "." and "1.2.3", but lets "5." and ".5" through.
    if (digits == 0 || points > 1) return std::nullopt;
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The number must use up the whole text, and one too large for a double is reported through
    // ec.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v) || v < lo || v > hi)
        return std::nullopt;
    return v;
}

std::optional<std::int64_t> parseUtcTimestamp(const std::string& t) {
    // Exactly "YYYY-MM-DDTHH:MM:SSZ": digits where digits belong, nothing around them.
    if (t.size() != 20 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':' || t[19] != 'Z')
        return std::nullopt;
    // The length test above makes these fixed positions valid to read.
    const int y = fixedDigits(t, 0, 4), mo = fixedDigits(t, 5, 2), d = fixedDigits(t, 8, 2);
    const int h = fixedDigits(t, 11, 2), mi = fixedDigits(t, 14, 2);
    int s = fixedDigits(t, 17, 2);
    // A field with a non-digit came back as -1 and fails its lower bound here. The month is tested
    // before the day because daysInMonth must not be called with a bad one.
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > daysInMonth(y, mo) || h < 0 || h > 23 || mi < 0 || mi > 59 ||
        s < 0 || s > 60)
        return std::nullopt;
    if (s == 60) {
        // A leap second is inserted only as 23:59:60 on a month's last day. The epoch count has
        // no room for it, so it reads as the second before, as the system clock shows it.
        if (h != 23 || mi != 59 || d != daysInMonth(y, mo)) return std::nullopt;
        s = 59;
    }
    // The day count is 64-bit, so the product does not overflow: 2024-03-20T00:00:00Z gives 19802
    // * 86400 = 1710892800.
    return daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400 + h * 3600 + mi * 60 + s;
}

std::optional<std::int32_t> AppOptions::setting(const SettingKey& key) const {
    // Searches from the back so that the last override given wins, which agrees with runSettings.
    // Keys are matched by address, so the caller must pass the same key object the option table
    // refers to.
    for (auto it = settingOverrides.rbegin(); it != settingOverrides.rend(); ++it)
        if (it->key == &key) return it->value;
    return std::nullopt;
}

Settings runSettings(const Settings& fromFile, const AppOptions& o) {
    Settings s = fromFile;
    // Stored in the order given, so a repeated option ends with its last value.
    for (const AppOptions::SettingOverride& v : o.settingOverrides) v.key->store(s, v.value);
    return s;
}

// On failure error holds the message; on success it is empty. Repeating an option replaces its
// earlier value, except for setting overrides, saver arguments and hidden extensions, which
// accumulate.
std::optional<AppOptions> parseAppOptions(const std::vector<std::string>& args, std::string& error,
                                          const char* (*environment)(const char*), OptionSet set) {
    AppOptions o;
    const bool windows = set == OptionSet::Windows;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& given = args[i];
        const OptionRow* row = findOption(given, set);
        if (!row) {
            // Never passed on to the mode choice here: a mistyped option must not start the saver.
            if (!windows && given.rfind("--", 0) == 0) {
                error = "unknown option " + given;
                return std::nullopt;
            }
            // Reached by unknown words without a leading "--", and by every unknown word in the
            // Windows set.
            o.saverArgs.push_back(given);
            continue;
        }
        // "--fps" alone is the managers' frame-rate flag; followed by a number, the rate of --record.
        if (row->id == OptionId::Fps && !windows && i + 1 < args.size() && isRateAttempt(args[i + 1]))
            row = findOption("--record-fps", set);

        // Messages quote the name as typed, so a bad rate after "--fps" is reported under that
        // name although row now points at "--record-fps".
        std::string v;
        auto bad = [&](const std::string& wants) {
            error = given + " wants " + wants + ", not \"" + v + "\"";
            return std::nullopt;
        };
        std::int64_t whole = 0;
        double number = 0;
        int choice = 0;
        if (row->value != OptionValue::None) {
            if (i + 1 >= args.size()) {
                error = given + " needs a value";
                return std::nullopt;
            }
            // Moves past the value so that the loop does not read it as an option. A value is
            // taken whatever it looks like, even if it begins with "--".
            v = args[++i];
            // Kinds not handled in this chain keep their raw text in v, and their case in the
            // switch checks it.
            if (row->value == OptionValue::Integer) {
                const auto n = parseFlagInteger(v, static_cast<std::int64_t>(row->lo), static_cast<std::int64_t>(row->hi));
                if (!n) return bad(valueWanted(*row));
                whole = *n;
            } else if (row->value == OptionValue::Number) {
                const auto f = parseFlagNumber(v, row->lo, row->hi);
                if (!f) return bad(valueWanted(*row));
                number = *f;
            } else if (row->value == OptionValue::Choice) {
                const auto c = choiceIndex(*row, v);
                if (!c) return bad(valueWanted(*row));
                choice = *c;
            }
        }

        switch (row->id) {
            case OptionId::Fps:
            case OptionId::Setting: {
                // A flag without a value stores 1 and a choice stores its index. The narrowing is
                // exact only while the row's bounds fit 32 bits.
                const std::int32_t value = row->value == OptionValue::None      ? 1
                                           : row->value == OptionValue::Choice ? choice
                                                                               : static_cast<std::int32_t>(whole);
                o.settingOverrides.push_back({row->setting, value});
                break;
            }
            case OptionId::Help: o.help = true; break;
            case OptionId::Version: o.version = true; break;
            case OptionId::Record:
                if (v.empty()) return bad("a folder");
                o.recordDir = v;
                break;
            case OptionId::Size: {
                // Splits at the first x: "1920x1080" gives 1920 and 1080, while "1x2x3" fails
                // because the second part still holds an x.
                const std::size_t x = v.find('x');
                const auto lo = static_cast<std::int64_t>(row->lo), hi = static_cast<std::int64_t>(row->hi);
                const auto w = x == std::string::npos ? std::nullopt : parseFlagInteger(std::string_view(v).substr(0, x), lo, hi);
                const auto h = x == std::string::npos ? std::nullopt : parseFlagInteger(std::string_view(v).substr(x + 1), lo, hi);
                if (!w || !h) return bad("WxH, each from " + std::to_string(lo) + " to " + std::to_string(hi));
                o.width = static_cast<int>(*w);
                o.height = static_cast<int>(*h);
                // Remembered because a size given explicitly takes precedence over the layout's
                // extent in the final check.
                o.sizeGiven = true;
                break;
            }
            case OptionId::Frames: o.frames = static_cast<long>(whole); break;
            case OptionId::Every: o.every = static_cast<long>(whole); break;
            case OptionId::RecordFps: o.fps = number; break;
            case OptionId::Root: {
                // A manager names its window in the variable; without it, the root window.
                o.host = AppOptions::Host::Root;
                const char* w = environment ? environment("XSCREENSAVER_WINDOW") : nullptr;
                // An unset or empty variable leaves hostWindow as it was; one that is set but
                // unreadable is an error.
                if (w && *w) {
                    const auto id = parseFlagInteger(w, 1, std::numeric_limits<std::int64_t>::max(), true);
                    if (!id) {
                        error = std::string("XSCREENSAVER_WINDOW does not name a window: \"") + w + "\"";
                        return std::nullopt;
                    }
                    o.hostWindow = static_cast<std::uint64_t>(*id);
                }
                break;
            }
            case OptionId::WindowId: {
                const auto id = parseFlagInteger(v, 1, std::numeric_limits<std::int64_t>::max(), true);
                if (!id) return bad("a window id (decimal or 0x-hex)");
                o.host = AppOptions::Host::WindowId;
                o.hostWindow = static_cast<std::uint64_t>(*id);
                break;
            }
            case OptionId::Window: o.host = AppOptions::Host::TestWindow; break;
            case OptionId::Wallpaper: o.host = AppOptions::Host::Wallpaper; break;
            case OptionId::Platform:
                // Relies on X11 being the first choice in the option's row.
                o.platform = choice == 0 ? AppOptions::Platform::X11 : AppOptions::Platform::Wayland;
                break;
            case OptionId::MaxFps:
                // 0 turns the cap off; a cap below one frame a second is no cap anyone wants.
                if (number > 0 && number < 1) return bad(valueWanted(*row));
                // Only 0 or a rate of at least 1 gets here; 0.5 was refused above.
                o.maxFps = number;
                break;
            case OptionId::MonitorsLayout:
                // Handed error directly, so its failure returns without going through bad.
                o.monitorsLayout = parseMonitorsLayout(v, error);
                if (!o.monitorsLayout) return std::nullopt;
                break;
            case OptionId::Dpi: o.dpi = static_cast<double>(whole); break;
            case OptionId::StartUtc:
                o.startUtc = parseUtcTimestamp(v);
                if (!o.startUtc) return bad("a real UTC time as YYYY-MM-DDTHH:MM:SSZ (years 0001 to 9999)");
                break;
            case OptionId::Trace:
                if (v.empty()) return bad("a file");
                o.traceFile = v;
                break;
            case OptionId::GlSamples: o.glSamples = static_cast<int>(whole); break;
            case OptionId::HideGlExtension:
                // Names from repeated options are joined with single spaces.
                if (!o.hiddenExtensions.empty()) o.hiddenExtensions += ' ';
                o.hiddenExtensions += v;
                break;
        }
    }
    // One limit however the frame is sized: a layout without --size makes a frame that holds it.
    const bool byLayout = o.monitorsLayout && !o.sizeGiven;
    const auto [w, h] = byLayout ? layoutExtent(*o.monitorsLayout) : std::pair<long long, long long>{o.width, o.height};
    // Also checks the default size when neither option was given, and clears error when the size
    // is acceptable.
    error = frameSizeProblem(byLayout ? "--monitors-layout" : "--size", w, h);
    if (!error.empty()) return std::nullopt;
    return o;
}

}  // namespace velmora
