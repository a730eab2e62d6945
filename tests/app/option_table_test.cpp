// SPDX-License-Identifier: MIT
#include "app/option_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_options.h"
#include "platform/null/memory_profile_store.h"
#include "settings/settings_file.h"

namespace velmora {
namespace {

// Each program's usage lists the rows it takes, and the parser takes them.
TEST(OptionTable, EachUsageListsTheRowsOfItsProgram) {
    for (const OptionSet set : {OptionSet::Posix, OptionSet::Windows}) {
        const std::string usage = usageText(set);
        // The same bit picks the rows expected in the text and the rows the parser must find.
        const unsigned platform = set == OptionSet::Windows ? kOnWindows : kOnPosix;
        for (const OptionRow& r : optionTable()) {
            // An entry starts on a new line after two spaces, so a name mentioned inside another
            // row's help does not count. A row's shownAs, when it has one, replaces its name in
            // the text.
            const std::string shown = "\n  " + std::string(r.shownAs.empty() ? r.name : r.shownAs);
            const bool listed = (r.platforms & platform) && !r.help.empty();
            // The space after the name keeps a longer option with the same beginning from
            // matching.
            const std::size_t at = usage.find(shown + " ");
            if (listed) {
                ASSERT_NE(at, std::string::npos) << r.name;
                // Only the help's first line is looked for, because the usage text indents the
                // later ones. The search starts at the row's own entry, so the same words further
                // up cannot satisfy it.
                EXPECT_NE(usage.find(std::string(r.help.substr(0, r.help.find('\n'))), at), std::string::npos) << r.name;
            }
            // This does not depend on the help text: a row without help is left out of the usage
            // but must still be found as an option.
            if (r.platforms & platform) {
                EXPECT_NE(findOption(r.name, set), nullptr) << r.name;
            }
        }
        EXPECT_EQ(usage.back(), '\n');
        EXPECT_EQ(usage.find("\n\n"), std::string::npos);
    }
    // Rows off a platform are not options there: the Windows program leaves them to the mode rule.
    for (const char* name : {"--record", "--root", "--platform", "--dpi"}) {
        EXPECT_EQ(findOption(name, OptionSet::Windows), nullptr) << name;
        EXPECT_NE(findOption(name, OptionSet::Posix), nullptr) << name;
    }
}

// The usage texts keep their layout: a name column of 14, later lines under the text.
TEST(OptionTable, UsageLinesKeepTheirColumns) {
    const std::string usage = usageText(OptionSet::Posix);
    for (const char* line : {
             "\n  --record DIR  render the show offscreen to DIR/frame-NNNNN.png (no X server needed)\n",
             "\n  --fps F       simulated frame rate of --record (default 60)\n",
             "\n  --help        this text\n",
             "\n  --version     the program's version\n",
             "\n  --max-fps N   draw at most N frames per second (0: no cap; default: the\n"
             "                display's refresh rate when swaps do not wait for it)\n",
             "\n  --monitors each|primary|span   the show on every monitor, the primary one only,\n",
         })
        EXPECT_NE(usage.find(line), std::string::npos) << line;
    EXPECT_NE(std::string(usageText(OptionSet::Windows)).find("Options:\n  --fps         show the frame rate\n"),
              std::string::npos);
}

// --help and --version follow the GNU convention; single-dash words keep the mode rule.
TEST(OptionTable, HelpAndVersionAreGnuOptionsAndShortWordsAreModes) {
    for (const OptionSet set : {OptionSet::Posix, OptionSet::Windows}) {
        std::string error;
        const auto help = parseAppOptions({"--help"}, error, nullptr, set);
        ASSERT_TRUE(help) << error;
        EXPECT_TRUE(help->help);
        // The mode word before it does not hide --version.
        const auto version = parseAppOptions({"/s", "--version"}, error, nullptr, set);
        ASSERT_TRUE(version) << error;
        EXPECT_TRUE(version->version);
        EXPECT_FALSE(version->help);
        for (const char* word : {"-h", "help", "-help", "-v", "-version"}) {
            const auto o = parseAppOptions({word}, error, nullptr, set);
            ASSERT_TRUE(o) << word;
            // The word must arrive unchanged and alone in saverArgs, where the mode rule reads it.
            EXPECT_EQ(o->saverArgs, std::vector<std::string>{word});
            EXPECT_FALSE(o->help || o->version) << word;
        }
    }
    // "velmora3d MAJOR.MINOR.PATCH"
    const std::string version = versionText();
    // rfind with position 0 can match only at the start, so this is a prefix test.
    ASSERT_EQ(version.rfind("velmora3d ", 0), 0u);
    int dots = 0;
    // The prefix with its space is 10 characters long; what follows may hold digits and dots only.
    for (char c : version.substr(10)) {
        if (c == '.') ++dots;
        else EXPECT_TRUE(c >= '0' && c <= '9') << version;
    }
    EXPECT_EQ(dots, 2) << version;
}

// A setting's flag takes what its settings-file key takes, no more and no less.
TEST(OptionTable, FlagAndFileShareEachSettingsRange) {
    struct Case {
        const char* flag;
        const SettingKey& key;
        // A pointer to member lets one loop read the field that belongs to each flag and key.
        std::int32_t Settings::*field;
    } cases[] = {
        {"--seconds-per-site", kShowSecondsSetting, &Settings::showSeconds},
        {"--camera-speed", kCameraSpeedSetting, &Settings::cameraSpeed},
    };
    const std::string path = "/cfg/Zuruzod.ini";
    for (const Case& c : cases) {
        // Both limits and their outer neighbours are tried. They are widened to 64 bits before 1
        // is taken off or added, so a limit at the edge of 32 bits cannot overflow.
        for (const std::int64_t v : {std::int64_t{c.key.lo} - 1, std::int64_t{c.key.lo}, std::int64_t{c.key.hi},
                                     std::int64_t{c.key.hi} + 1}) {
            const bool inRange = c.key.allows(v);
            std::string error;
            const auto o = parseAppOptions({c.flag, std::to_string(v)}, error);
            EXPECT_EQ(o.has_value(), inRange) << c.flag << " " << v << ": " << error;
            if (!inRange) {
                // The message has to name the upper limit even when the value was too low.
                EXPECT_NE(error.find(std::to_string(c.key.hi)), std::string::npos) << error;
            }

            // A new store for each value keeps one round's file out of the next.
            MemoryProfileStore store;
            // Appended piece by piece: GCC 12 at -O2 misjudges the chain of + (-Wrestrict).
            std::string text = "[";
            text += c.key.section;
            text += "]\n";
            text += c.key.key;
            text += "=";
            text += std::to_string(v);
            text += "\n";
            store.setFile(path, text);
            const Settings fromFile = readSettings(store, path, true);
            // The two sources treat a bad value differently: the flag makes parsing fail, while
            // the file's value is dropped for the key's default.
            EXPECT_EQ(fromFile.*c.field, inRange ? v : c.key.def) << c.key.key << "=" << v;
            if (o) {
                EXPECT_EQ(runSettings(fromFile, *o).*c.field, v) << c.flag << " " << v;
            }
        }
    }
}

// Each setting's flag overrides the file's value, the last flag given winning; settings without
// a flag keep the file's.
TEST(OptionTable, FlagsOverrideTheFilesSettings) {
    // The file's values differ from what the flags ask for, so each result below shows which
    // source it came from.
    Settings file;
    file.showSeconds = 30;
    file.cameraSpeed = 2;
    file.orbitRate = 8;
    file.monitors = 2;
    file.maxFps = 15;
    file.clockFormat = ClockFormat::H12;
    std::string error;
    // Options pass with one dash or two here. --clock comes twice, locale and then 24, and the 24
    // must remain.
    const auto o = parseAppOptions({"-fps", "--camera-speed", "3", "-monitors", "primary", "--clock", "locale",
                                    "--clock", "24", "--no-flash", "-burn-in-care", "/s"},
                                   error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->saverArgs, std::vector<std::string>{"/s"});
    const Settings s = runSettings(file, *o);
    EXPECT_TRUE(s.showFPS);
    EXPECT_EQ(s.showSeconds, 30);
    EXPECT_EQ(s.cameraSpeed, 3);
    // No flag names the orbit rate, yet the file's 8 becomes 12 along with the camera speed going
    // from 2 to 3, which keeps the rate at four times the speed.
    EXPECT_EQ(s.orbitRate, 12);
    EXPECT_EQ(s.monitors, 1);
    EXPECT_EQ(s.maxFps, 15);  // --max-fps is the loop's, not the file's
    EXPECT_EQ(s.clockFormat, ClockFormat::H24);
    EXPECT_TRUE(s.noFlash);
    EXPECT_TRUE(s.burnInCare);

    const auto none = parseAppOptions({"/s"}, error);
    ASSERT_TRUE(none);
    // With no setting flags given, the file's values must come through unchanged.
    const Settings same = runSettings(file, *none);
    EXPECT_EQ(same.showSeconds, 30);
    EXPECT_EQ(same.clockFormat, ClockFormat::H12);
    EXPECT_FALSE(same.noFlash);
    for (const char* bad : {"12h", "Locale", ""}) {
        EXPECT_FALSE(parseAppOptions({"--clock", bad}, error)) << bad;
        // The same error string serves each round, so a refusal has to replace the previous
        // message and quote its own word. The words are case-sensitive: "Locale" is refused where
        // "locale" is taken.
        EXPECT_EQ(error, std::string("--clock wants locale, 24 or 12, not \"") + bad + "\"");
    }
}

// A file that cannot be opened yields an empty string and no error, so callers check the text
// before they search it.
std::string readSourceFile(const std::string& relative) {
    std::ifstream in(std::string(VELMORA_SOURCE_DIR) + "/" + relative);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The manual and the README name every option the Linux program takes, and every key of the
// settings file.
TEST(OptionTable, ManualAndReadmeNameEveryOptionAndSetting) {
    const std::string manual = readSourceFile("dist/velmora3d.6");
    const std::string readme = readSourceFile("README.md");
    ASSERT_NE(manual.find(".TH"), std::string::npos);
    ASSERT_FALSE(readme.empty());
    for (const OptionRow& r : optionTable()) {
        // Rows without help are not in the usage text either, so the documents need not name them.
        if (!(r.platforms & kOnPosix) || r.help.empty()) continue;
        const std::string name(r.shownAs.empty() ? r.name : r.shownAs);
        std::string roff;  // the manual writes each '-' as "\-"
        // For example, --max-fps is looked for as \-\-max\-fps in the manual, but as it stands in
        // the README.
        for (char c : name) roff += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_NE(manual.find(roff), std::string::npos) << name;
        EXPECT_NE(readme.find(name), std::string::npos) << name;
    }
    for (const SettingKey& k : kSettingKeys) {
        EXPECT_NE(manual.find(std::string(k.key)), std::string::npos) << k.key;
        EXPECT_NE(readme.find(std::string(k.key)), std::string::npos) << k.key;
    }
}

// Every choice the screen-saver managers' XML offers is an option the table takes, with a
// value within its limits, and every setting the show has a flag for is offered.
TEST(OptionTable, ManagersXmlAgreesWithTheTable) {
    const std::string xml = readSourceFile("dist/velmora3d.xml");
    ASSERT_NE(xml.find("<screensaver"), std::string::npos);
    std::set<std::string> offered;
    int count = 0;
    // Every arg="..." and arg-set="..." attribute.
    for (std::size_t at = 0; (at = xml.find("arg", at)) != std::string::npos; at += 3) {
        // The offsets 5 and 9 are the lengths of arg=" and arg-set=", so quote is the index of the
        // value's first character. Other text containing "arg" gives npos and is skipped.
        const std::size_t quote = xml.compare(at, 5, "arg=\"") == 0       ? at + 5
                                  : xml.compare(at, 9, "arg-set=\"") == 0 ? at + 9
                                                                          : std::string::npos;
        if (quote == std::string::npos) continue;
        const std::string value = xml.substr(quote, xml.find('"', quote) - quote);
        ++count;
        std::vector<std::string> words;
        std::istringstream split(value);
        for (std::string w; split >> w;) words.push_back(w);
        ASSERT_FALSE(words.empty());
        const OptionRow* row = findOption(words[0], OptionSet::Posix);
        ASSERT_NE(row, nullptr) << words[0];
        // An option without a value must stand alone; the others need exactly one word after the
        // name.
        EXPECT_EQ(words.size(), row->value == OptionValue::None ? 1u : 2u) << value;
        std::string error;
        EXPECT_TRUE(parseAppOptions(words, error)) << value << ": " << error;
        // The table's own name is stored, not the XML's spelling, because the last loop looks rows
        // up by that name.
        offered.insert(std::string(row->name));
    }
    // Without a minimum count, a scan that matched nothing would pass the checks inside the loop
    // unseen.
    EXPECT_GT(count, 10);
    EXPECT_TRUE(offered.count("--root"));
    EXPECT_TRUE(offered.count("--fps"));
    for (const OptionRow& r : optionTable())
        if (r.group == OptionGroup::Show && (r.platforms & kOnPosix)) {
            // Only rows of the Show group that exist on this platform must be offered; the XML may
            // leave out the rest.
            EXPECT_TRUE(offered.count(std::string(r.name))) << r.name;
        }
}

}  // namespace
}  // namespace velmora
