// SPDX-License-Identifier: MIT
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "settings/settings_file.h"

namespace velmora {

// Which options a program takes. The Windows program knows only those that mean something
// there (no recording, no managers' hosting) and, as the system's screen-saver convention
// wants, treats every other argument as part of the screen-saver command line, whose mode
// rule then decides.
enum class OptionSet { Posix, Windows };

// Options with a use of their own; those that only override a setting of the file are Setting.
enum class OptionId {
    Help, Version, Record, Size, Frames, RecordFps, Every, StartUtc, MonitorsLayout, Dpi, Trace, HideGlExtension, GlSamples,
    Root, WindowId, Window, Wallpaper, Platform, Fps, MaxFps, Setting,
};

// What follows an option's name.
enum class OptionValue {
    None,     // a switch
    Integer,  // a whole decimal number within [lo, hi]
    Number,   // a plain decimal within [lo, hi]
    Choice,   // one of the words of `choices`, the i-th meaning i
    Text,     // anything the option itself checks
};

// The usage text's sections, in their order.
enum class OptionGroup { Recording, Diagnostic, Managers, Show, Info };

inline constexpr unsigned kOnPosix = 1, kOnWindows = 2, kOnBoth = kOnPosix | kOnWindows;

struct OptionRow {
    OptionId id;
    std::string_view name;      // with its two dashes
    std::string_view argument;  // as the usage names it; empty for a switch
    OptionValue value;
    double lo = 0, hi = 0;          // Integer and Number
    std::string_view choices = {};  // Choice: the words, '|' between them
    // The usage's text, lines split by '\n'; empty keeps the row out of the usage.
    std::string_view help = {};
    // The name the usage shows, where it is not `name`.
    std::string_view shownAs = {};
    unsigned platforms = kOnBoth;
    OptionGroup group = OptionGroup::Show;
    // Managers pass it with one dash; only these are taken so, so "-s" or "-p 123" stay modes.
    bool singleDash = false;
    // The settings-file key the option overrides for one run: with the number given, the
    // choice's position, or 1 for a switch. Its range is the key's.
    const SettingKey* setting = nullptr;
};

std::span<const OptionRow> optionTable();

// The row of a word as the given program reads it (one dash where the row allows it), or null.
const OptionRow* findOption(std::string_view word, OptionSet set);

// The position of `word` among a Choice row's words, or nullopt.
std::optional<int> choiceIndex(const OptionRow& row, std::string_view word);
// "each, primary or span".
std::string choiceList(const OptionRow& row);
// What a value must be, for error messages: "a whole number from 1 to 100".
std::string valueWanted(const OptionRow& row);

const char* usageText(OptionSet set = OptionSet::Posix);
// "velmora3d 1.0.0"
const char* versionText();

}  // namespace velmora
