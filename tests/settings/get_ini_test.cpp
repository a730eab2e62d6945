// SPDX-License-Identifier: MIT
#include "settings/get_ini.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/null/memory_registry.h"

namespace velmora {
namespace {

// Short names for the two roots, used throughout the tests below; the lookup takes the machine
// root first and turns to the user root after it.
constexpr RegistryRoot kLm = RegistryRoot::LocalMachine;
constexpr RegistryRoot kCu = RegistryRoot::CurrentUser;
const std::string kProgramPath = "/srv/velmora/Zuruzod.ini";
const std::string kUserPath = "/home/ana/.config/velmora/Zuruzod.ini";

// The state of one registry root before a lookup. setUp takes the first of value, dwordValue and
// key that is set, so {} describes a writable root without the settings key.
struct RootSetup {
    // Matters only when value and dwordValue are both unset, since storing either of those creates
    // the key anyway.
    bool key = false;
    std::optional<std::string> value;  // "INIFile" as a string
    bool dwordValue = false;           // "INIFile" as a dword instead
    bool writable = true;
};

struct Expect {
    std::string path;
    std::optional<std::string> lmAfter;  // "INIFile" under each root afterwards; nullopt: no string value
    std::optional<std::string> cuAfter;
    // False demands that the user root was not read at all. True demands nothing, so a case that
    // leaves it out does not claim that a read took place.
    bool cuConsulted = true;
};

struct Case {
    const char* name;
    RootSetup lm;
    RootSetup cu;
    // Picks which of the two IniDefaults the test passes in; both name the same program folder and
    // differ in this flag alone.
    bool programWritable;
    Expect want;
};

// Seeds a root through its document rather than through writeString, because the registry refuses
// writeString on a read-only root. The writable flag thus governs only what the code under test
// may store later.
void setUp(MemoryRegistry& reg, RegistryRoot root, const RootSetup& s) {
    RegistryDocument& doc = reg.document(root);
    if (s.value) {
        doc.setString(kSettingsRegistryKey, kSettingsPathValue, *s.value);
    } else if (s.dwordValue) {
        // The number itself is of no interest: the value has the right name and the wrong type,
        // which the lookup must treat like a missing path.
        doc.setDword(kSettingsRegistryKey, kSettingsPathValue, 1);
    } else if (s.key) {
        doc.setDword(kSettingsRegistryKey, "SomethingElse", 0);  // the key without the path value
    }
    reg.setWritable(root, s.writable);
}

// Reads the document directly instead of calling readString, so a check made here does not add to
// readCount. A missing value and one of another type both give nullopt, so a dword that stays in
// place shows up as none in the tables.
std::optional<std::string> storedPath(MemoryRegistry& reg, RegistryRoot root) {
    const RegistryValue* v = reg.document(root).findValue(kSettingsRegistryKey, kSettingsPathValue);
    if (!v || v->type != RegistryValue::Type::String) return std::nullopt;
    return v->text;
}

// Folders end in a separator, and the expected paths are the folder followed directly by the file
// name: "/srv/velmora/" gives "/srv/velmora/Zuruzod.ini". folderExists is left unset here; the
// tests about vanished folders supply it themselves.
IniDefaults posixDefaults(std::string programFolder, bool writable) {
    IniDefaults d;
    d.programFolder = std::move(programFolder);
    d.userConfigFolder = "/home/ana/.config/velmora/";
    // Says only whether the folder can be written. It may be true for a system folder too, as with
    // "/usr/bin/" for root, and the lookup must still turn that folder down.
    d.programFolderWritable = writable;
    d.style = PathStyle::Posix;
    d.systemFolders = {"/usr/", "/opt/", "/bin/", "/sbin/", "/etc/", "/lib/", "/lib64/"};
    return d;
}

// The counterpart with drive letters and backslashes. PathStyle::Windows makes folder comparisons
// ignore case and the kind of slash, which the Windows cases further down depend on.
IniDefaults windowsDefaults(std::string programFolder, bool writable) {
    IniDefaults d;
    d.programFolder = std::move(programFolder);
    d.userConfigFolder = "C:\\Users\\ana\\AppData\\Roaming\\velmora\\";
    d.programFolderWritable = writable;
    d.style = PathStyle::Windows;
    d.systemFolders = {"C:\\Windows\\", "C:\\Windows\\System32\\", "C:\\Program Files\\",
                       "C:\\Program Files (x86)\\"};
    return d;
}

// These helpers fill RootSetup by position: key, value, dwordValue, writable. Reordering the
// fields would change the two flags' meaning without a compile error.
RootSetup keyOnly() { return RootSetup{true, std::nullopt, false, true}; }
RootSetup withValue(std::string v) { return RootSetup{true, std::move(v), false, true}; }
RootSetup withDword() { return RootSetup{true, std::nullopt, true, true}; }
// Takes its argument by value, so it wraps any other setup: readOnly({}) is a root with neither
// key nor write access, readOnly(keyOnly()) one whose empty key cannot be filled.
RootSetup readOnly(RootSetup s) {
    s.writable = false;
    return s;
}

// The machine key decides which root counts. If it exists, even without a usable string, the user
// root is not read; only its absence lets a user value through. When no path is found, the default
// is stored machine-wide if the program folder and the machine root are both writable, and
// otherwise for the user, if that root accepts it.
TEST(GetIni, FindsOrStoresTheSettingsPath) {
    const std::nullopt_t none = std::nullopt;
    // Each expectation lists the path, the machine value afterwards, the user value afterwards and
    // cuConsulted. In the third case the user's "/u/z.ini" is hidden by the machine key, so
    // get_ini returns kProgramPath; the machine root refuses the write, and the user value is
    // replaced by kProgramPath.
    const Case cases[] = {
        {"machine value wins and the user root is never read", withValue("/srv/z.ini"), withValue("/u/z.ini"), true,
         {"/srv/z.ini", "/srv/z.ini", "/u/z.ini", false}},
        {"machine key without value hides the user value", keyOnly(), withValue("/u/z.ini"), true,
         {kProgramPath, kProgramPath, "/u/z.ini", false}},
        {"machine key without value, machine read-only: stored for the user each time", readOnly(keyOnly()),
         withValue("/u/z.ini"), true, {kProgramPath, none, kProgramPath, false}},
        {"machine value empty counts as none", withValue(""), {}, true, {kProgramPath, kProgramPath, none, false}},
        {"machine value not a string counts as none", withDword(), {}, true, {kProgramPath, kProgramPath, none, false}},
        {"user value when the machine key is absent", {}, withValue("/u/z.ini"), true, {"/u/z.ini", none, "/u/z.ini"}},
        {"user value not a string counts as none", {}, withDword(), true, {kProgramPath, kProgramPath, none}},
        {"nothing: stored machine-wide", {}, {}, true, {kProgramPath, kProgramPath, none}},
        {"nothing, machine read-only: stored for the user", readOnly({}), {}, true, {kProgramPath, none, kProgramPath}},
        {"nothing, both read-only: stored nowhere", readOnly({}), readOnly({}), true, {kProgramPath, none, none}},
        {"read-only program folder: the user's folder, stored for the user only", {}, {}, false,
         {kUserPath, none, kUserPath}},
        {"read-only program folder and user root: stored nowhere", {}, readOnly({}), false, {kUserPath, none, none}},
        {"a registry path is used as it stands", withValue(kProgramPath), {}, false,
         {kProgramPath, kProgramPath, none, false}},
    };
    const IniDefaults writable = posixDefaults("/srv/velmora/", true);
    // This local hides the helper function readOnly from here on, so it has to be declared after
    // the table, whose rows still call that function.
    const IniDefaults readOnly = posixDefaults("/srv/velmora/", false);
    for (const Case& c : cases) {
        // A new registry for each case, because get_ini may store a path that would answer the
        // following case.
        MemoryRegistry reg;
        setUp(reg, kLm, c.lm);
        setUp(reg, kCu, c.cu);
        EXPECT_EQ(get_ini(reg, c.programWritable ? writable : readOnly), c.want.path) << c.name;
        EXPECT_EQ(storedPath(reg, kLm), c.want.lmAfter) << c.name;
        EXPECT_EQ(storedPath(reg, kCu), c.want.cuAfter) << c.name;
        if (!c.want.cuConsulted) {
            // The user root was already inspected by storedPath just above; the count stays at
            // zero because it covers reads made through the registry interface, not lookups in the
            // document.
            EXPECT_EQ(reg.readCount(kCu), 0) << c.name;
        }
    }
}

// With the machine root read-only, the first call stores the path for the user. The second finds
// it only because the refused machine write left no empty key behind: such a key would hide the
// user value, and the result would be "/srv/moved/Zuruzod.ini".
TEST(GetIni, AStoredPathIsFoundAtTheNextLookup) {
    const IniDefaults defaults = posixDefaults("/srv/velmora/", true);
    for (bool machineWritable : {true, false}) {
        MemoryRegistry reg;
        reg.setWritable(kLm, machineWritable);
        const std::string first = get_ini(reg, defaults);
        // The program moves; the stored path keeps pointing where the file was made.
        const std::string second = get_ini(reg, posixDefaults("/srv/moved/", true));
        EXPECT_EQ(first, kProgramPath);
        EXPECT_EQ(second, first) << "machine writable: " << machineWritable;
    }
}

TEST(GetIni, KeyAndValueNamesMatchRegardlessOfCase) {
    MemoryRegistry reg;
    // Seeded in a spelling of its own instead of through the constants, so the lookup succeeds
    // only if both key and value names are compared without regard to case.
    reg.document(kLm).setString("software\\VELMORA\\zuruzod", "inifile", "/srv/z.ini");
    EXPECT_EQ(get_ini(reg, posixDefaults("/srv/velmora/", true)), "/srv/z.ini");
}

// With no user folder to turn to, a program folder that cannot be written is still better than no
// path. A system folder is not, even if it is writable: then the path is empty and nothing is to
// be stored.
TEST(GetIni, WithoutAUserFolderTheProgramFolderIsTheFallbackUnlessItIsTheSystems) {
    IniDefaults d = posixDefaults("/srv/velmora/", false);
    d.userConfigFolder.clear();
    MemoryRegistry reg;
    EXPECT_EQ(get_ini(reg, d), kProgramPath);
    d.programFolder = "/usr/bin/";
    d.programFolderWritable = true;
    // A second registry, so nothing the first lookup may have stored can answer this one.
    MemoryRegistry none;
    // findIni instead of get_ini, since the test also needs the decision about where to store,
    // which get_ini does not return.
    const IniLocation loc = findIni(none, d);
    EXPECT_EQ(loc.path, "");
    EXPECT_EQ(loc.store, IniLocation::Store::Nothing);
}

// The three places a lookup may meet a system folder: the program's folder as the default, a
// machine-wide value and a user's value. The machine-wide value is passed over, never rewritten.
TEST(GetIni, SystemFoldersAreNeverTheSettingsPath) {
    // lm and cu are the values before the lookup, and also what must still be there after findIni;
    // lmAfter and cuAfter hold once rememberIni has run.
    struct SysCase {
        const char* name;
        IniDefaults defaults;
        std::optional<std::string> lm, cu;
        std::string path;
        std::optional<std::string> lmAfter, cuAfter;
        // Reports a stored value that was set aside. A program folder rejected as the default does
        // not count: the first case ends in the user's folder and still expects Nothing.
        IniLocation::PassedOver passedOver;
    };
    using P = IniLocation::PassedOver;
    const std::nullopt_t none = std::nullopt;
    const IniDefaults usrBin = posixDefaults("/usr/bin/", true);  // root may write there
    const IniDefaults usrLocal = posixDefaults("/usr/local/lib/velmora/", true);
    const IniDefaults opt = posixDefaults("/opt/velmora/", true);
    // The one set of defaults here whose program folder lies outside the system folders, so
    // falling back to the default gives kProgramPath instead of the user's path.
    const IniDefaults srv = posixDefaults("/srv/velmora/", true);
    const IniDefaults sys32 = windowsDefaults("C:\\Windows\\System32\\", true);
    const std::string winUser = "C:\\Users\\ana\\AppData\\Roaming\\velmora\\Zuruzod.ini";
    // Both candidate folders lie inside system folders, /usr/ and /opt/. The user's own folder is
    // exempt from the rule, so it is still chosen.
    IniDefaults userInsideSystem = posixDefaults("/usr/bin/", true);
    userInsideSystem.userConfigFolder = "/opt/home/ana/.config/velmora/";
    // Paths are compared after normalising: "/srv/../usr//lib/./Zuruzod.ini" becomes
    // "/usr/lib/Zuruzod.ini", which is inside /usr/, while "/usrdata/Zuruzod.ini" is not. Once a
    // machine value is passed over, the replacement goes to the user root even if the default is a
    // writable program folder, as the srv cases show.
    const SysCase cases[] = {
        {"root, program in /usr/bin: the user's folder, for the user only", usrBin, none, none, kUserPath, none,
         kUserPath, P::Nothing},
        {"program under /usr/local", usrLocal, none, none, kUserPath, none, kUserPath, P::Nothing},
        {"program under /opt", opt, none, none, kUserPath, none, kUserPath, P::Nothing},
        {"a machine value in /usr/bin is passed over and kept; the user's value holds", usrBin,
         "/usr/bin/Zuruzod.ini", "/home/ana/mine.ini", "/home/ana/mine.ini", "/usr/bin/Zuruzod.ini",
         "/home/ana/mine.ini", P::SystemFolder},
        {"a machine value in /etc without a user value: the default, for the user only", srv,
         "/etc/velmora/Zuruzod.ini", none, kProgramPath, "/etc/velmora/Zuruzod.ini", kProgramPath, P::SystemFolder},
        {"a machine value spelled round about is still seen", srv, "/srv/../usr//lib/./Zuruzod.ini", none,
         kProgramPath, "/srv/../usr//lib/./Zuruzod.ini", kProgramPath, P::SystemFolder},
        {"a deliberate machine value in a shared folder keeps working", usrBin, "/srv/shared/Zuruzod.ini",
         "/home/ana/mine.ini", "/srv/shared/Zuruzod.ini", "/srv/shared/Zuruzod.ini", "/home/ana/mine.ini",
         P::Nothing},
        {"a user value in a system folder gives way to the default", usrBin, none, "/usr/bin/Zuruzod.ini", kUserPath,
         none, kUserPath, P::SystemFolder},
        {"a name that only starts like a system folder is not one", usrBin, "/usrdata/Zuruzod.ini", none,
         "/usrdata/Zuruzod.ini", "/usrdata/Zuruzod.ini", none, P::Nothing},
        {"the user's own folder counts as theirs inside a system folder", userInsideSystem, none, none,
         "/opt/home/ana/.config/velmora/Zuruzod.ini", none, "/opt/home/ana/.config/velmora/Zuruzod.ini", P::Nothing},
        {"Windows: an elevated run in System32 stores nothing machine-wide", sys32, none, none, winUser, none, winUser,
         P::Nothing},
        {"Windows: case and slashes do not hide the system folder", sys32, "c:/WINDOWS/system32/Zuruzod.ini", none,
         winUser, "c:/WINDOWS/system32/Zuruzod.ini", winUser, P::SystemFolder},
        {"Windows: Program Files, even reached through ..", sys32,
         "C:\\Tools\\..\\Program Files\\Velmora\\Zuruzod.ini", none, winUser,
         "C:\\Tools\\..\\Program Files\\Velmora\\Zuruzod.ini", winUser, P::SystemFolder},
        {"Windows: the long form of a system path", sys32, "\\\\?\\C:\\Windows\\Zuruzod.ini", none, winUser,
         "\\\\?\\C:\\Windows\\Zuruzod.ini", winUser, P::SystemFolder},
    };
    for (const SysCase& c : cases) {
        MemoryRegistry reg;
        if (c.lm) reg.document(kLm).setString(kSettingsRegistryKey, kSettingsPathValue, *c.lm);
        if (c.cu) reg.document(kCu).setString(kSettingsRegistryKey, kSettingsPathValue, *c.cu);
        const IniLocation loc = findIni(reg, c.defaults);
        EXPECT_EQ(loc.path, c.path) << c.name;
        EXPECT_EQ(loc.passedOver, c.passedOver) << c.name;
        // Compared with the seeded value, not with lmAfter: finding and storing are separate
        // steps, and a caller that only looks must leave both roots as they were.
        EXPECT_EQ(storedPath(reg, kLm), c.lm) << c.name << ": findIni writes nothing";
        EXPECT_EQ(storedPath(reg, kCu), c.cu) << c.name << ": findIni writes nothing";
        // The location carries the decision on where to store, so this step needs nothing but the
        // registry and the result of findIni. For a path that came from the registry it leaves
        // both roots unchanged.
        rememberIni(reg, loc);
        EXPECT_EQ(storedPath(reg, kLm), c.lmAfter) << c.name;
        EXPECT_EQ(storedPath(reg, kCu), c.cuAfter) << c.name;
    }
}

// A stored path whose folder is gone is not made again, except inside the user's own folder.
TEST(GetIni, AVanishedFolderGivesWayToTheDefault) {
    IniDefaults d = posixDefaults("/usr/bin/", false);
    // Receives the folder with its trailing separator, which is why the comparison includes the
    // last slash. Every folder but this one counts as present.
    d.folderExists = [](const std::string& folder) { return folder != "/home/ana/old-copy/"; };
    struct VanishCase {
        const char* name;
        RegistryRoot root;
        std::string stored;
        std::string path;
        IniLocation::PassedOver passedOver;
    };
    using P = IniLocation::PassedOver;
    const VanishCase cases[] = {
        {"user value in a deleted copy's folder", kCu, "/home/ana/old-copy/Zuruzod.ini", kUserPath, P::MissingFolder},
        {"machine value in a deleted folder", kLm, "/home/ana/old-copy/Zuruzod.ini", kUserPath, P::MissingFolder},
        {"a present folder holds", kCu, "/home/ana/Zuruzod.ini", "/home/ana/Zuruzod.ini", P::Nothing},
    };
    for (const VanishCase& c : cases) {
        MemoryRegistry reg;
        reg.document(c.root).setString(kSettingsRegistryKey, kSettingsPathValue, c.stored);
        const IniLocation loc = findIni(reg, d);
        EXPECT_EQ(loc.path, c.path) << c.name;
        EXPECT_EQ(loc.passedOver, c.passedOver) << c.name;
        if (c.passedOver == P::MissingFolder) {
            EXPECT_EQ(loc.passedOverPath, c.stored) << c.name;
            // The notice is built from the location alone and names both paths, so passedOverPath
            // has to survive the lookup even though the registry value was rejected.
            EXPECT_EQ(savedElsewhereNotice(loc), "The settings were saved to " + kUserPath +
                                                     ", since the folder of " + c.stored + " no longer exists.")
                << c.name;
        } else {
            EXPECT_EQ(savedElsewhereNotice(loc), "") << c.name;
        }
    }
    // A portable copy's writable folder takes the place of a user's vanished path for that user only.
    {
        // With an empty registry these defaults would be stored machine-wide, as the first test
        // shows. Here a user's value was passed over, so the new path replaces that value and the
        // machine root stays empty.
        IniDefaults portable = posixDefaults("/srv/velmora/", true);
        portable.folderExists = d.folderExists;
        MemoryRegistry reg;
        reg.document(kCu).setString(kSettingsRegistryKey, kSettingsPathValue, "/home/ana/old-copy/Zuruzod.ini");
        const IniLocation loc = findIni(reg, portable);
        EXPECT_EQ(loc.path, kProgramPath);
        rememberIni(reg, loc);
        EXPECT_EQ(storedPath(reg, kLm), std::nullopt);
        EXPECT_EQ(storedPath(reg, kCu), kProgramPath);
    }
    // Only a Save replaces a stored path that was passed over; a run that reads keeps it.
    {
        MemoryRegistry reg;
        reg.document(kCu).setString(kSettingsRegistryKey, kSettingsPathValue, "/home/ana/old-copy/Zuruzod.ini");
        // get_ini normally stores the default it falls back to. When a stored path was passed over
        // it returns the default but leaves the registry alone, so the old path counts again if
        // its folder reappears.
        EXPECT_EQ(get_ini(reg, d), kUserPath);
        EXPECT_EQ(storedPath(reg, kCu), "/home/ana/old-copy/Zuruzod.ini");
        EXPECT_EQ(storedPath(reg, kLm), std::nullopt);
    }
    // The user's own folder may be made again: it is where the default lives.
    d.folderExists = [](const std::string&) { return false; };
    MemoryRegistry reg;
    reg.document(kCu).setString(kSettingsRegistryKey, kSettingsPathValue, kUserPath);
    EXPECT_EQ(findIni(reg, d).path, kUserPath);
    // The path alone proves nothing, since the default is kUserPath as well. fromRegistry shows
    // that the stored value was accepted although folderExists denies every folder.
    EXPECT_TRUE(findIni(reg, d).fromRegistry);
}

// Checks the test double itself, because the tables above rely on it: a refused write must not
// leave an empty key, and names must match regardless of case.
TEST(MemoryRegistry, ReadOnlyRootsRefuseWritesAndChangeNothing) {
    MemoryRegistry reg;
    reg.setWritable(kLm, false);
    EXPECT_FALSE(reg.writeString(kLm, "A\\B", "v", "x"));
    EXPECT_FALSE(reg.keyExists(kLm, "A\\B"));
    EXPECT_TRUE(reg.writeString(kCu, "A\\B", "v", "x"));
    EXPECT_TRUE(reg.keyExists(kCu, "a\\b"));
    EXPECT_EQ(reg.readString(kCu, "A\\B", "V"), "x");
    // Asking for a number where a string is stored gives nullopt, not zero.
    EXPECT_EQ(reg.readInt32(kCu, "A\\B", "v"), std::nullopt);
}

}  // namespace
}  // namespace velmora
