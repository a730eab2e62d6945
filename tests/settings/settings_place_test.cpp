// SPDX-License-Identifier: MIT
#include "settings/settings_place.h"

#include <gtest/gtest.h>

#include "platform/null/memory_profile_store.h"
#include "platform/null/memory_registry.h"

namespace velmora {
namespace {

// Covers where a save puts the settings file and how that place is remembered. saveDialogAt asks a
// SettingsPlace for the location, writes the model there and, once the write has succeeded, passes
// the location on to be stored in the registry. The tests build the place over an in-memory
// registry and made-up folder rules, then inspect the file, the registry, the error and the
// notice.
constexpr RegistryRoot kLm = RegistryRoot::LocalMachine;
constexpr RegistryRoot kCu = RegistryRoot::CurrentUser;
const std::string kUserPath = "/home/ana/.config/velmora/Zuruzod.ini";

// Folder names end in a slash, which the prefix "/usr/" and the one missing folder,
// "/home/ana/gone/", rely on.
IniDefaults systemProgramFolder() {
    IniDefaults d;
    d.programFolder = "/usr/bin/";
    d.userConfigFolder = "/home/ana/.config/velmora/";
    // Writable, so it is the entry in systemFolders that rules this folder out and sends the
    // settings to the user's folder.
    d.programFolderWritable = true;
    d.systemFolders = {"/usr/"};
    d.folderExists = [](const std::string& f) { return f != "/home/ana/gone/"; };
    return d;
}

// Both lambdas hold references, so reg and d must outlive the returned place. Each find looks at
// the registry anew, which lets a second save see the path that the first one stored.
SettingsPlace placeOver(MemoryRegistry& reg, const IniDefaults& d) {
    return SettingsPlace{[&reg, &d] { return findIni(reg, d); },
                         [&reg](const IniLocation& loc) { rememberIni(reg, loc); }};
}

bool anyPathStored(MemoryRegistry& reg) {
    return reg.document(kLm).findValue(kSettingsRegistryKey, kSettingsPathValue) ||
           reg.document(kCu).findValue(kSettingsRegistryKey, kSettingsPathValue);
}

TEST(SettingsPlace, SaveWritesTheFileThenRemembersItsPath) {
    const IniDefaults d = systemProgramFolder();
    MemoryRegistry reg;
    MemoryProfileStore store;
    const SettingsPlace place = placeOver(reg, d);
    EXPECT_EQ(place.find().path, kUserPath);
    EXPECT_FALSE(anyPathStored(reg)) << "looking writes nothing";

    const DialogSave r = saveDialogAt(store, place, SettingsDialogModel{});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.notice, "");
    EXPECT_TRUE(store.exists(kUserPath));
    EXPECT_EQ(reg.readString(kCu, kSettingsRegistryKey, kSettingsPathValue), kUserPath);
    EXPECT_FALSE(reg.keyExists(kLm, kSettingsRegistryKey)) << "nothing machine-wide";
}

TEST(SettingsPlace, AFailedSaveRemembersNothing) {
    const IniDefaults d = systemProgramFolder();
    MemoryRegistry reg;
    MemoryProfileStore store;
    // The write fails before the remember step, so the registry must not end up naming a file that
    // was never written.
    store.setWritable(false);
    const DialogSave r = saveDialogAt(store, placeOver(reg, d), SettingsDialogModel{});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "Unable to write to " + kUserPath);
    EXPECT_FALSE(anyPathStored(reg));
}

TEST(SettingsPlace, SaveSaysWhereItSavedInPlaceOfAStoredPath) {
    struct Case {
        const char* name;
        RegistryRoot root;
        std::string stored;
        std::string notice;
    };
    // Two reasons to pass over a stored path: its folder is gone, or it lies in a system folder.
    // Each has its own wording, and the notice names both the new and the old path.
    const Case cases[] = {
        {"vanished folder", kCu, "/home/ana/gone/Zuruzod.ini",
         "The settings were saved to " + kUserPath + ", since the folder of /home/ana/gone/Zuruzod.ini no longer exists."},
        {"system folder", kLm, "/usr/bin/Zuruzod.ini",
         "The settings were saved to " + kUserPath + ", since /usr/bin/Zuruzod.ini is in a folder of the system."},
    };
    const IniDefaults d = systemProgramFolder();
    for (const Case& c : cases) {
        MemoryRegistry reg;
        MemoryProfileStore store;
        reg.document(c.root).setString(kSettingsRegistryKey, kSettingsPathValue, c.stored);
        const SettingsPlace place = placeOver(reg, d);
        const DialogSave r = saveDialogAt(store, place, SettingsDialogModel{});
        ASSERT_TRUE(r.ok) << c.name;
        EXPECT_EQ(r.notice, c.notice) << c.name;
        EXPECT_TRUE(store.exists(kUserPath)) << c.name;
        EXPECT_FALSE(store.exists(c.stored)) << c.name;
        EXPECT_EQ(reg.readString(kCu, kSettingsRegistryKey, kSettingsPathValue), kUserPath) << c.name;
        // The machine-wide entry is left as it was; the path stored for the user now takes
        // precedence over it.
        if (c.root == kLm) {
            EXPECT_EQ(reg.readString(kLm, kSettingsRegistryKey, kSettingsPathValue), c.stored) << c.name;
        }
        // Said once: the next Save finds the user's own stored path.
        EXPECT_EQ(saveDialogAt(store, place, SettingsDialogModel{}).notice, "") << c.name;
    }
}

TEST(SettingsPlace, NoFolderAtAllIsAClearError) {
    IniDefaults d = systemProgramFolder();
    // With the program folder ruled out as a system folder, this removes the last candidate, so
    // the save must stop with its own message before any write.
    d.userConfigFolder.clear();
    MemoryRegistry reg;
    MemoryProfileStore store;
    const DialogSave r = saveDialogAt(store, placeOver(reg, d), SettingsDialogModel{});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "Unable to save the settings: there is no home folder to keep them in.");
    EXPECT_EQ(store.writeCalls(), 0);
    EXPECT_FALSE(store.exists("/usr/bin/Zuruzod.ini"));
}

TEST(SettingsPlace, AFixedPlaceIsStoredNowhere) {
    const SettingsPlace place = fixedSettingsPlace("/tmp/x/Zuruzod.ini");
    const IniLocation loc = place.find();
    EXPECT_EQ(loc.path, "/tmp/x/Zuruzod.ini");
    // Store::Nothing marks a location that is not to be remembered, and the save below works
    // without any registry.
    EXPECT_EQ(loc.store, IniLocation::Store::Nothing);
    MemoryProfileStore store;
    EXPECT_TRUE(saveDialogAt(store, place, SettingsDialogModel{}).ok);
    EXPECT_TRUE(store.exists("/tmp/x/Zuruzod.ini"));
}

}  // namespace
}  // namespace velmora
