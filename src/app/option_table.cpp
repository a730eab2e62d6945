// SPDX-License-Identifier: MIT
#include "app/option_table.h"

#include <cstdio>

#include "settings/settings_file.h"

#ifndef VELMORA_VERSION
// Keeps the command-line options in one constant table, from which option lookup, the wording of
// wanted values and the usage texts are all drawn. Compile-time checks hold the rows to sound
// names and ranges, and tie a setting's flag to the values its settings key takes. At run time
// findOption picks a row by word and platform, and choiceIndex, choiceList and valueWanted then
// work from that row's choices and bounds. The usage texts walk the same rows group by group and
// are built once, on the first call. The version text falls back to "0" where the build defines
// none.
#define VELMORA_VERSION "0"
#endif

namespace velmora {

namespace {

using G = OptionGroup;
using V = OptionValue;

// The upper bound of --frames and --every, a double because OptionRow keeps its bounds so; a whole
// number of this size is held exactly.
constexpr double kMaxFrames = 100000000;

// Table order is the usage's order within each section.
constexpr OptionRow kOptions[] = {
    {OptionId::Record, "--record", "DIR", V::Text, 0, 0, {},
     "render the show offscreen to DIR/frame-NNNNN.png (no X server needed)", {}, kOnPosix, G::Recording},
    {OptionId::Size, "--size", "WxH", V::Text, 16, 8192, {}, "frame size for --record (default 1280x720)", {},
     kOnPosix, G::Recording},
    {OptionId::Frames, "--frames", "N", V::Integer, 1, kMaxFrames, {}, "number of frame steps to record (default 600)",
     {}, kOnPosix, G::Recording},
    {OptionId::RecordFps, "--record-fps", "F", V::Number, 1, 1000, {}, "simulated frame rate of --record (default 60)",
     "--fps", kOnPosix, G::Recording},
    {OptionId::Every, "--every", "K", V::Integer, 1, kMaxFrames, {}, "write every K-th frame (default 1)", {}, kOnPosix,
     G::Recording},
    {OptionId::StartUtc, "--start-utc", "YYYY-MM-DDTHH:MM:SSZ", V::Text, 0, 0, {},
     "wall clock of the first recorded frame", {}, kOnPosix, G::Recording},
    {OptionId::MonitorsLayout, "--monitors-layout", "WxH+X+Y,...", V::Text, 0, 0, {},
     "--record: monitors of the frame (the first is primary)", {}, kOnPosix, G::Recording},
    {OptionId::Dpi, "--dpi", "N", V::Integer, 24, 960, {}, "--record: the monitors' dots per inch (96 is scale 1)", {},
     kOnPosix, G::Recording},
    {OptionId::Trace, "--trace", "FILE", V::Text, 0, 0, {}, "write one JSON object per frame step", {}, kOnBoth,
     G::Diagnostic},
    {OptionId::HideGlExtension, "--hide-gl-extension", "NAME", V::Text, 0, 0, {},
     "treat an OpenGL extension as absent", {}, kOnBoth, G::Diagnostic},
    {OptionId::GlSamples, "--gl-samples", "N", V::Integer, 0, 16, {},
     "samples per pixel at the globe's edge where the driver can (0: one;\n"
     "default: 4 on graphics hardware, one on a software rasteriser)",
     {}, kOnBoth, G::Diagnostic},
    {OptionId::Root, "--root", "", V::None, 0, 0, {},
     "draw into the window named by $XSCREENSAVER_WINDOW, without it on the\n"
     "root window (the virtual root where the desktop sets one)",
     {}, kOnPosix, G::Managers, true},
    {OptionId::WindowId, "--window-id", "ID", V::Text, 0, 0, {}, "draw into the given X window (decimal or 0x-hex)", {},
     kOnPosix, G::Managers, true},
    {OptionId::Window, "--window", "", V::None, 0, 0, {}, "a 1280x720 window of its own", {}, kOnPosix, G::Managers,
     true},
    {OptionId::Wallpaper, "--wallpaper", "", V::None, 0, 0, {},
     "the desktop's wallpaper on every monitor (Wayland layer shell), until SIGTERM", {}, kOnPosix, G::Managers},
    {OptionId::Platform, "--platform", "x11|wayland", V::Choice, 0, 0, "x11|wayland",
     "the window system (default: Wayland where WAYLAND_DISPLAY answers)", {}, kOnPosix, G::Managers},
    // Followed by a number, the rate of --record; the Windows program records nothing.
    {OptionId::Fps, "--fps", "", V::None, 0, 0, {}, "show the frame rate (with a number after it: the --record rate)",
     {}, kOnPosix, G::Managers, true, &kShowFpsSetting},
    {OptionId::Fps, "--fps", "", V::None, 0, 0, {}, "show the frame rate", {}, kOnWindows, G::Show, false,
     &kShowFpsSetting},
    {OptionId::Setting, "--seconds-per-site", "N", V::Integer, kShowSecondsSetting.lo, kShowSecondsSetting.hi, {},
     "seconds at each site (overrides the settings file)", {}, kOnBoth, G::Show, true, &kShowSecondsSetting},
    {OptionId::Setting, "--camera-speed", "N", V::Integer, kCameraSpeedSetting.lo, kCameraSpeedSetting.hi, {},
     "orbit speed factor (overrides the settings file)", {}, kOnBoth, G::Show, true, &kCameraSpeedSetting},
    // 0 turns the cap off; a cap below one frame a second is no cap anyone wants.
    {OptionId::MaxFps, "--max-fps", "N", V::Number, 0, kMaxFpsSetting.hi, {},
     "draw at most N frames per second (0: no cap; default: the\n"
     "display's refresh rate when swaps do not wait for it)",
     {}, kOnBoth, G::Show, true},
    {OptionId::Setting, "--no-flash", "", V::None, 0, 0, {}, "keep the sun and site flares calm", {}, kOnBoth,
     G::Show, true, &kNoFlashSetting},
    {OptionId::Setting, "--monitors", "each|primary|span", V::Choice, 0, 0, "each|primary|span",
     "the show on every monitor, the primary one only,\n"
     "or one view across all (overrides the settings file)",
     {}, kOnBoth, G::Show, true, &kMonitorsSetting},
    {OptionId::Setting, "--clock", "locale|24|12", V::Choice, 0, 0, "locale|24|12",
     "the clock as the locale shows it, as 15:04:05 or as 3:04:05 PM\n"
     "(overrides the settings file)",
     {}, kOnBoth, G::Show, true, &kClockFormatSetting},
    {OptionId::Setting, "--burn-in-care", "", V::None, 0, 0, {},
     "move the clock, frame rate, logo and banner a few pixels now and then", {}, kOnBoth, G::Show, true,
     &kBurnInCareSetting},
    {OptionId::Setting, "--sky", "classic|real", V::Choice, 0, 0, "classic|real",
     "light the globe as designed (the sun on the equator) or by the real\n"
     "Sun of the date, with city lights after dusk (overrides the settings file)",
     {}, kOnBoth, G::Show, true, &kSkySetting},
    {OptionId::Help, "--help", "", V::None, 0, 0, {}, "this text", {}, kOnBoth, G::Info},
    {OptionId::Version, "--version", "", V::None, 0, 0, {}, "the program's version", {}, kOnBoth, G::Info},
};

static_assert(std::size(kOptions) > 0);
// One word more than there are bars: "locale|24|12" has two bars and so three words. An empty text
// would count as one word too, which is why rowsAreSound refuses empty choices before it gets
// here.
constexpr std::size_t choiceCount(std::string_view choices) {
    std::size_t n = 1;
    for (char c : choices) n += c == '|';
    return n;
}

// A setting's flag takes exactly the values of its key: the same range, one word per value
// from 0, or 1 for a switch.
constexpr bool takesItsKeysValues(const OptionRow& r) {
    const SettingKey& k = *r.setting;
    switch (r.value) {
        case V::Integer: return r.lo == k.lo && r.hi == k.hi;
        // A key's hi is the last word's position, so three words need a key of 0 to 2. Adding a
        // word to a flag without widening its key, or the reverse, stops the build.
        case V::Choice: return k.lo == 0 && choiceCount(r.choices) == static_cast<std::size_t>(k.hi) + 1;
        case V::None: return k.allows(1);
        case V::Number:
        case V::Text: break;
    }
    // Number and Text rows cannot carry the Setting or Fps id. --max-fps is a Number with an id of
    // its own, so it is not put to this test and may start at 0 whatever its key's lower bound.
    return false;
}

constexpr bool rowsAreSound() {
    for (const OptionRow& r : kOptions) {
        // At least one character must follow the two dashes.
        if (r.name.size() < 3 || r.name.substr(0, 2) != "--") return false;
        // Written as a negated <= so that a NaN bound is refused too.
        if ((r.value == V::Integer || r.value == V::Number) && !(r.lo <= r.hi)) return false;
        if (r.value == V::Choice && r.choices.empty()) return false;
        // Reading the key of a setting's row at compile time also proves it is there.
        if ((r.id == OptionId::Setting || r.id == OptionId::Fps) && !takesItsKeysValues(r)) return false;
    }
    return true;
}
static_assert(rowsAreSound(), "every row is a --name with a sound range, and a setting's flag takes its key's values");

// "--name ARG" in a column of 14, or followed by three blanks when longer; later lines of the
// help indented to the text's column.
void appendUsageRow(std::string& out, const OptionRow& r) {
    // shownAs changes only what is printed: the row named --record-fps is listed as "--fps F".
    std::string head(r.shownAs.empty() ? r.name : r.shownAs);
    if (!r.argument.empty()) head.append(" ").append(r.argument);
    out += "  " + head;
    // With the two blanks before it, a head of up to 12 characters puts the help in column 16, the
    // indent of the later lines. "--size WxH" is 10 long and gets 4 blanks; "--trace FILE" is 12
    // and gets 2. A longer head pushes its first help line further right.
    out.append(head.size() <= 12 ? 14 - head.size() : 3, ' ');
    std::string_view help = r.help;
    for (bool first = true;; first = false) {
        // On the last line this is npos, and substr then takes all that is left; the loop is left
        // only after that line is written.
        const std::size_t end = help.find('\n');
        if (!first) out.append(16, ' ');
        out.append(help.substr(0, end)).append("\n");
        if (end == std::string_view::npos) break;
        help.remove_prefix(end + 1);
    }
}

// The order of calls sets the order of sections, and the table sets the order within one. A
// kOnBoth row has both platform bits and so shows in either program's text.
void appendGroup(std::string& out, OptionGroup g, unsigned platform) {
    for (const OptionRow& r : kOptions)
        if (r.group == g && (r.platforms & platform) && !r.help.empty()) appendUsageRow(out, r);
}

std::string formatBound(double v) {
    char text[32];
    // Fifteen digits keep a large bound in plain notation: 100000000 prints as such, where a bare
    // %g would give 1e+08. Whole bounds print without a decimal point.
    std::snprintf(text, sizeof text, "%.15g", v);
    return text;
}

}  // namespace

// The table has static storage, so this span and the row pointers of findOption stay valid for the
// whole run.
std::span<const OptionRow> optionTable() { return kOptions; }

// Matches whole words only, so a shortened name finds nothing. A singleDash row is also found
// under its name less the first dash: "-root" for "--root". shownAs is not searched: "--fps" gives
// the Fps row, and the RecordFps row answers only to "--record-fps".
const OptionRow* findOption(std::string_view word, OptionSet set) {
    const unsigned platform = set == OptionSet::Windows ? kOnWindows : kOnPosix;
    for (const OptionRow& r : kOptions) {
        // This test must come before the name's, as two rows are called --fps, one for each
        // platform; without it the first would win on both.
        if (!(r.platforms & platform)) continue;
        if (word == r.name) return &r;
        // The Windows program leaves one-dash words to the mode rule.
        if (set == OptionSet::Posix && r.singleDash && word.size() + 1 == r.name.size() && word == r.name.substr(1))
            return &r;
    }
    return nullptr;
}

std::optional<int> choiceIndex(const OptionRow& row, std::string_view word) {
    std::string_view rest = row.choices;
    for (int i = 0;; ++i) {
        const std::size_t bar = rest.find('|');
        // Compares the whole word up to the next bar. In "each|primary|span", "primary" fails
        // against "each", then matches with i at 1; "prim" matches none.
        if (rest.substr(0, bar) == word) return i;
        // Tested after the comparison, so that the last word, which no bar follows, gets its turn.
        if (bar == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(bar + 1);
    }
}

std::string choiceList(const OptionRow& row) {
    std::string out(row.choices);
    const std::size_t last = out.rfind('|');
    if (last == std::string::npos) return out;
    // The last bar goes first, while it can still be told from the others: "each|primary|span"
    // becomes "each|primary or span", and the loop then turns the remaining bar into a comma. With
    // two words, as in "x11|wayland", the loop finds nothing to do.
    out.replace(last, 1, " or ");
    for (std::size_t bar; (bar = out.find('|')) != std::string::npos;) out.replace(bar, 1, ", ");
    return out;
}

std::string valueWanted(const OptionRow& row) {
    // Must precede the switch: the row is a Number with lo 0, and the general wording would hide
    // that 0 has a meaning of its own.
    if (row.id == OptionId::MaxFps) return "0 (no cap) or a number from 1 to " + formatBound(row.hi);
    switch (row.value) {
        case V::Integer: return "a whole number from " + formatBound(row.lo) + " to " + formatBound(row.hi);
        case V::Number: return "a number from " + formatBound(row.lo) + " to " + formatBound(row.hi);
        case V::Choice: return choiceList(row);
        case V::None:
        case V::Text: break;
    }
    // Switches and Text rows have no range or word list to quote.
    return "a value";
}

const char* usageText(OptionSet set) {
    // Both texts are built on the first call, whichever set is asked for, and are not changed
    // afterwards. The pointer returned below therefore stays good across later calls, and the
    // caller must not free it.
    static const std::string windowsText = [] {
        std::string t =
            "Usage: Velmora3D.scr [/s | /c[:HWND] | /p HWND | /a HWND] [options]\n"
            "  /s            run full screen until a key or mouse movement\n"
            "  /c            settings dialog (also with no arguments); /c:HWND or /c HWND\n"
            "                makes it modal to that window\n"
            "  /p HWND       preview inside the given window\n"
            "  /a HWND       change the screen-saver password\n"
            "Options:\n";
        // The groups named here are the ones that hold rows with the Windows bit. A Windows row
        // put in another group would still be found by findOption but be absent from this text.
        for (OptionGroup g : {G::Show, G::Diagnostic, G::Info}) appendGroup(t, g, kOnWindows);
        return t;
    }();
    static const std::string posixText = [] {
        std::string t =
            "Usage: velmora3d [--root | --window-id ID | /s | /c | /p WINDOW] [options]\n"
            "  /s            run full screen until a key or mouse movement\n"
            "  /c            settings dialog (also with no arguments)\n"
            "  /p WINDOW     preview inside the given X window (decimal or 0x-hex id)\n"
            "  /a WINDOW     change the screen-saver password (none on Linux: ends at once)\n"
            "Options:\n";
        // Recording and Diagnostic rows follow directly under "Options:"; the remaining groups
        // come after the managers' heading.
        appendGroup(t, G::Recording, kOnPosix);
        appendGroup(t, G::Diagnostic, kOnPosix);
        t += "Screen-saver managers (one or two leading dashes):\n";
        for (OptionGroup g : {G::Managers, G::Show, G::Info}) appendGroup(t, g, kOnPosix);
        return t;
    }();
    return (set == OptionSet::Windows ? windowsText : posixText).c_str();
}

// The two literals are joined at compile time, so a build that sets VELMORA_VERSION must define it
// as a quoted string.
const char* versionText() { return "velmora3d " VELMORA_VERSION; }

}  // namespace velmora
